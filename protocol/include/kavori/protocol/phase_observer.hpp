// An observer of a run's phases: the entity (and the driver, for the phases
// it drives itself) announces the beginning and end of every phase, and the
// tally announces its progress in cells (one cell: one vote times one
// previous score). A phase may begin and end many times in a round (once per
// server, once per client); an observer that times phases sums them.
//
// Phases never nest. tally_progress may be called from any thread, several at
// once; the other two only from the thread that drives the entity.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <cstddef>

namespace kavori {

enum class Phase {
  registration,
  voting,
  tally,
  first_halves,
  score_encryption,
  second_halves,
  update_exchanges,
  score_delivery,
};

inline constexpr std::array<Phase, 8> allPhases = {
    Phase::registration,     Phase::voting,        Phase::tally,           Phase::first_halves,
    Phase::score_encryption, Phase::second_halves, Phase::update_exchanges, Phase::score_delivery,
};

// "registration", "voting", "tally", "first halves", "score encryption",
// "second halves", "update exchanges", "score delivery".
const char* phase_name(Phase phase);

class PhaseObserver {
 public:
  virtual ~PhaseObserver() = default;
  virtual void phase_begin(Phase phase) = 0;
  virtual void phase_end(Phase phase) = 0;
  // cells more cells of the tally are done.
  virtual void tally_progress(std::size_t cells) = 0;
};

// Announces a phase on an observer, if there is one, for the lifetime of
// this object.
class ObservedPhase {
 public:
  ObservedPhase(PhaseObserver* observer, Phase phase) : observer(observer), phase(phase) {
    if (observer) observer->phase_begin(phase);
  }
  ~ObservedPhase() {
    if (observer) observer->phase_end(phase);
  }
  ObservedPhase(const ObservedPhase&) = delete;
  ObservedPhase& operator=(const ObservedPhase&) = delete;

 private:
  PhaseObserver* observer;
  Phase phase;
};

}  // namespace kavori
