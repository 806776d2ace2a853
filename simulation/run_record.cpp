/*
 * Measures a run as differences: clock, operation counts and proof work are read at the start of a
 * phase or of the run and subtracted from later readings. The phase calls add into the current
 * round's slots, or the registration's before the first begin_round, and phase_begin and
 * tally_progress also carry the check for an interruption.
 */
#include "kavori/simulation/run_record.hpp"

#include "kavori/simulation/interruption.hpp"

namespace kavori {

PhaseRecord& PhaseRecord::operator+=(const PhaseRecord& b) {
  seconds += b.seconds;
  counts += b.counts;
  proofs += b.proofs;
  return *this;
}

PhaseRecord total(const PhaseRecords& records) {
  PhaseRecord sum;
  for (const auto& record : records) sum += record;
  return sum;
}

RunRecorder::RunRecorder(std::function<kavori::OperationCounts()> counts)
    : counts(std::move(counts)),
      start(std::chrono::steady_clock::now()),
      startCounts(this->counts()),
      startProofs(proof_work()) {}

PhaseRecord RunRecorder::since_start() const {
  return {elapsed_seconds(), counts() - startCounts, proof_work() - startProofs};
}

void RunRecorder::end_setup() { setup = since_start(); }

void RunRecorder::finish() { whole = since_start(); }

void RunRecorder::begin_round(unsigned k) {
  // The slot is made before round names it, because current indexes rounds by it.
  rounds.resize(k + 1);
  cells = 0;
  round = static_cast<int>(k);
}

PhaseRecords& RunRecorder::current() { return round < 0 ? registration : rounds[static_cast<std::size_t>(round.load())]; }

void RunRecorder::phase_begin(Phase p) {
  throw_if_interrupted();
  phase = static_cast<int>(p);
  phaseStartCounts = counts();
  phaseStartProofs = proof_work();
  // Read last here and first in phase_end, so that gathering the counts is not timed as part of
  // the phase.
  phaseStart = std::chrono::steady_clock::now();
}

void RunRecorder::phase_end(Phase p) {
  PhaseRecord& record = current()[static_cast<std::size_t>(p)];
  // Adds rather than assigns, so a phase entered more than once in a round accumulates.
  record.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - phaseStart).count();
  record.counts += counts() - phaseStartCounts;
  record.proofs += proof_work() - phaseStartProofs;
  phase = -1;
}

void RunRecorder::tally_progress(std::size_t done) {
  cells += done;
  throw_if_interrupted();
}

double RunRecorder::elapsed_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kavori
