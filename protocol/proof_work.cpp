/*
 * Adds up the time and number of proofs made and checked in the whole process. A TimedProof
 * measures its own lifetime and adds it to shared atomic totals when destroyed; proof_work reads
 * them, and subtracting an earlier reading gives the work in between. Times of parallel threads
 * add up, so they can exceed the elapsed time.
 */
#include "kavori/protocol/proof_work.hpp"

#include <atomic>

namespace kavori {

namespace {

struct Totals {
  std::atomic<std::uint64_t> nanoseconds{0};
  std::atomic<std::uint64_t> proofs{0};
};

Totals totals[2];
// Counted per thread, so a scope on one thread does not make a scope on another count as nested.
thread_local unsigned depth = 0;

ProofEffort effort_of(const Totals& t) {
  return {static_cast<double>(t.nanoseconds.load()) * 1e-9, t.proofs.load()};
}

}  // namespace

ProofEffort& ProofEffort::operator+=(const ProofEffort& b) {
  seconds += b.seconds;
  proofs += b.proofs;
  return *this;
}

ProofEffort ProofEffort::operator-(const ProofEffort& b) const { return {seconds - b.seconds, proofs - b.proofs}; }

ProofWork& ProofWork::operator+=(const ProofWork& b) {
  proving += b.proving;
  verifying += b.verifying;
  return *this;
}

ProofWork ProofWork::operator-(const ProofWork& b) const { return {proving - b.proving, verifying - b.verifying}; }

ProofWork proof_work() { return {effort_of(totals[0]), effort_of(totals[1])}; }

TimedProof::TimedProof(ProofTask task, std::uint64_t proofs)
    : task(task), proofs(proofs), outermost(depth++ == 0), start(std::chrono::steady_clock::now()) {}

TimedProof::~TimedProof() {
  --depth;
  // A nested scope adds neither time nor proofs: an inner scope of 1 within an outer one of 10
  // leaves the count at 10.
  if (!outermost) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  Totals& t = totals[task == ProofTask::proving ? 0 : 1];
  t.nanoseconds += static_cast<std::uint64_t>(elapsed.count());
  t.proofs += proofs;
}

}  // namespace kavori
