// Counts of the group operations the BGN layer asks of the pairing kit:
// pairings (Miller loops, one per pair, and final exponentiations, one per
// pairing or multi-pairing), variable-base multiplications in G1 and G2 and
// exponentiations in GT, encryptions and re-randomisations by the keys'
// fixed-base tables, and decryptions of each ciphertext kind.
//
// A decryption counts as one of its kind plus the projection's
// multiplications or powers; the steps of its table search are not counted,
// since how many it takes depends on what the table already holds (and so,
// with several threads decrypting, on their timing).
//
// Each operation is one increment of a counter of the calling thread;
// operation_counts() adds up every thread's counters, those of threads that
// have ended included. The counts describe the work of an algorithm, not of
// its schedule: a parallel loop gives the same counts for any thread count
// as long as it splits the same work the same way. Field arithmetic is never
// counted. Counting is compiled in unless the build turns it off
// (KAVORI_COUNT_OPERATIONS=OFF); every count is then 0.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kavori {

enum class Operation : std::size_t {
  miller_loop,
  final_exponentiation,
  g1_multiplication,
  g2_multiplication,
  gt_exponentiation,
  g1_encryption,
  g2_encryption,
  g1_rerandomization,
  g2_rerandomization,
  gt_rerandomization,
  g1_decryption,
  g2_decryption,
  gt_decryption,
};

inline constexpr std::size_t operationKinds = 13;

// "miller_loops", "final_exponentiations", "g1_multiplications", ...,
// "gt_decryptions": the plural of the operation's name.
const char* operation_name(Operation operation);

// One count per operation kind.
struct OperationCounts {
  std::array<std::uint64_t, operationKinds> values{};

  std::uint64_t operator[](Operation operation) const { return values[static_cast<std::size_t>(operation)]; }
  OperationCounts& operator+=(const OperationCounts& b);
  // Counts since an earlier snapshot b.
  OperationCounts operator-(const OperationCounts& b) const;
  bool operator==(const OperationCounts& b) const = default;
};

// Every operation counted so far, on every thread.
OperationCounts operation_counts();
// Whether this build counts.
bool operation_counting();

}  // namespace kavori
