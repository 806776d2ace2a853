// RunRecorder: the phase observer of a run that wants to know where its time
// goes. It sums wall time, operation counts and proof work (of this
// process, kavori/protocol/proof_work.hpp) per phase, for the set-up
// (key generation, the entity, the registration) and for each round, times
// the set-up and the whole run from its own construction, and keeps what a
// progress line shows (round, phase, tally cells done) in atomics that any
// thread may read. Each phase's beginning and each step of the tally is
// where a run that a signal interrupted stops (interruption.hpp).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "kavori/bgn/operation_counts.hpp"
#include "kavori/protocol/phase_observer.hpp"
#include "kavori/protocol/proof_work.hpp"

namespace kavori {

struct PhaseRecord {
  double seconds = 0;
  kavori::OperationCounts counts;
  // The part of the seconds spent making and checking zero-knowledge
  // proofs, and how many were made and checked.
  ProofWork proofs;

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

  // The set-up has ended (the clients are registered): its time and counts
  // are those since the recorder was built.
  void end_setup();
  // Phases from now on belong to this round (before the first call: to the
  // set-up).
  void begin_round(unsigned round);
  // The run has ended: its time and counts are those since the recorder was
  // built.
  void finish();

  void phase_begin(Phase phase) override;
  void phase_end(Phase phase) override;
  void tally_progress(std::size_t cells) override;

  // The phases of the set-up (the registration alone).
  const PhaseRecords& get_registration() const { return registration; }
  // The set-up and the whole run, as end_setup and finish measured them.
  const PhaseRecord& get_setup() const { return setup; }
  const PhaseRecord& get_whole() const { return whole; }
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
  // The time and counts since the recorder was built.
  PhaseRecord since_start() const;

  std::function<kavori::OperationCounts()> counts;
  std::chrono::steady_clock::time_point start;
  kavori::OperationCounts startCounts;
  PhaseRecord setup;
  PhaseRecord whole;
  std::chrono::steady_clock::time_point phaseStart;
  kavori::OperationCounts phaseStartCounts;
  ProofWork startProofs;
  ProofWork phaseStartProofs;
  PhaseRecords registration;
  std::vector<PhaseRecords> rounds;
  std::atomic<int> round{-1};
  std::atomic<int> phase{-1};
  std::atomic<std::size_t> cells{0};
};

}  // namespace kavori
