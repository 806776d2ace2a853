/*
 * Gives each phase a fixed English name as a string literal, so the pointer stays valid for the
 * whole run.
 */
#include "kavori/protocol/phase_observer.hpp"

namespace kavori {

const char* phase_name(Phase phase) {
  switch (phase) {
    case Phase::registration: return "registration";
    case Phase::voting: return "voting";
    case Phase::tally: return "tally";
    case Phase::first_halves: return "first halves";
    case Phase::score_encryption: return "score encryption";
    case Phase::second_halves: return "second halves";
    case Phase::update_exchanges: return "update exchanges";
    case Phase::score_delivery: return "score delivery";
  }
  // Reached only by a value that matches no case above.
  return "unknown";
}

}  // namespace kavori
