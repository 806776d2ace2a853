// RunRecorder: the phase observer of a run that wants to know where its time
// goes. It sums wall time and operation counts per phase, for the
// registration and for each round, and keeps what a progress line shows
// (round, phase, tally cells done) in atomics that any thread may read.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "kavori/bgn/operation_counts.hpp"
#include "kavori/protocol/phase_observer.hpp"

namespace kavori {

struct PhaseRecord {
  double seconds = 0;
  kavori::OperationCounts counts;

  PhaseRecord& operator+=(const PhaseRecord& b);
};

// One record per phase, in the order of allPhases.
using PhaseRecords = std::array<PhaseRecord, allPhases.size()>;

// The sum of a stage's phases.
PhaseRecord total(const PhaseRecords& records);

class RunRecorder : public PhaseObserver {
 public:
  // counts: the operations counted so far by the whole run (by default this
  // process's).
  explicit RunRecorder(std::function<kavori::OperationCounts()> counts = kavori::operation_counts);

  // Phases from now on belong to this round (before the first call: to the
  // registration).
  void begin_round(unsigned round);

  void phase_begin(Phase phase) override;
  void phase_end(Phase phase) override;
  void tally_progress(std::size_t cells) override;

  const PhaseRecords& get_registration() const { return registration; }
  const std::vector<PhaseRecords>& get_rounds() const { return rounds; }

  // For a progress line, from any thread: the round under way (-1 during
  // registration), the phase under way (-1 for none, else its index in
  // allPhases), the cells the current round's tally has done, and the time
  // since the recorder was built.
  int current_round() const { return round.load(); }
  int current_phase() const { return phase.load(); }
  std::size_t tally_cells() const { return cells.load(); }
  double elapsed_seconds() const;

 private:
  PhaseRecords& current();

  std::function<kavori::OperationCounts()> counts;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point phaseStart;
  kavori::OperationCounts phaseStartCounts;
  PhaseRecords registration;
  std::vector<PhaseRecords> rounds;
  std::atomic<int> round{-1};
  std::atomic<int> phase{-1};
  std::atomic<std::size_t> cells{0};
};

}  // namespace kavori
