// The work of zero-knowledge proofs, for a run's report: the wall time spent
// making proofs and checking them, and how many were made and checked,
// summed over the process like the operation counts
// (kavori/bgn/operation_counts.hpp), so that an observer reads the work of a
// phase as the difference of two snapshots.
//
// The parties time every proof they make or check in zero-knowledge mode
// with a TimedProof on the thread that drives them; a TimedProof within
// another (a check that a larger check makes) adds nothing of its own, so
// no time is counted twice. Placeholder proofs cost nothing and are not
// counted.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <chrono>
#include <cstdint>

namespace kavori {

enum class ProofTask { proving, verifying };

// The time and the number of proofs of one task.
struct ProofEffort {
  double seconds = 0;
  std::uint64_t proofs = 0;

  ProofEffort& operator+=(const ProofEffort& b);
  ProofEffort operator-(const ProofEffort& b) const;
};

struct ProofWork {
  ProofEffort proving;
  ProofEffort verifying;

  ProofWork& operator+=(const ProofWork& b);
  // The work since an earlier snapshot b.
  ProofWork operator-(const ProofWork& b) const;
};

// The work of every TimedProof of this process that has ended.
ProofWork proof_work();

// Counts `proofs` proofs of `task` and the time from its construction to
// its destruction, unless it lies within another TimedProof of its thread.
class TimedProof {
 public:
  explicit TimedProof(ProofTask task, std::uint64_t proofs = 1);
  ~TimedProof();
  TimedProof(const TimedProof&) = delete;
  TimedProof& operator=(const TimedProof&) = delete;

 private:
  ProofTask task;
  std::uint64_t proofs;
  bool outermost;
  std::chrono::steady_clock::time_point start;
};

}  // namespace kavori
