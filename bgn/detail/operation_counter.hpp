// The counting side of kavori/bgn/operation_counts.hpp, for the BGN layer's
// sources: one block of counters per thread, each written only by its own
// thread (a relaxed load and store, no locked instruction) and read by
// operation_counts() from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "kavori/bgn/kit.hpp"
#include "kavori/bgn/operation_counts.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori::detail {

struct ThreadOperationCounts {
  std::array<std::atomic<std::uint64_t>, operationKinds> values{};

  // Enters the block in the list that operation_counts() reads.
  ThreadOperationCounts();
  // Adds the block to the counts of ended threads and leaves the list.
  ~ThreadOperationCounts();
  ThreadOperationCounts(const ThreadOperationCounts&) = delete;
  ThreadOperationCounts& operator=(const ThreadOperationCounts&) = delete;
};

inline ThreadOperationCounts& thread_operation_counts() {
  thread_local ThreadOperationCounts counts;
  return counts;
}

// count more operations of this kind on the calling thread.
inline void count_operation([[maybe_unused]] Operation operation, [[maybe_unused]] std::uint64_t count = 1) {
#ifdef KAVORI_COUNT_OPERATIONS
  std::atomic<std::uint64_t>& value = thread_operation_counts().values[static_cast<std::size_t>(operation)];
  value.store(value.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
#endif
}

// rop = s * op (G1, G2) or op^s (GT) by Scalar::mult, counted as one
// variable-base multiplication or exponentiation. The decryption tables'
// own steps call Scalar::mult uncounted: how many they take depends on what
// the tables already hold, and the decryption is counted whole.
inline void counted_mult(const Scalar& s, curvepoint_fp_t rop, const curvepoint_fp_t op) {
  count_operation(Operation::g1_multiplication);
  s.mult(rop, op);
}
inline void counted_mult(const Scalar& s, twistpoint_fp2_t rop, const twistpoint_fp2_t op) {
  count_operation(Operation::g2_multiplication);
  s.mult(rop, op);
}
inline void counted_mult(const Scalar& s, fp12e_t rop, const fp12e_t op) {
  count_operation(Operation::gt_exponentiation);
  s.mult(rop, op);
}

}  // namespace kavori::detail
