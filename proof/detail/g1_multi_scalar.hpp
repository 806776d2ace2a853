// Sums of many multiples in G1 from the kit's records, with the scalars'
// four-word form and the split form of 128-bit weights that the proofs'
// folded checks use. The sum itself is bgn's multi_scalar_mul (the kit's
// multi-scalar multiplication, in ranges on the library's threads), so the
// result does not depend on the number of threads.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kavori/bgn/kit.hpp"
#include "kavori/bgn/multi_scalar.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori::detail {

// A scalar as the kit's multi-scalar multiplication reads it: four words,
// least significant first, laid out as scalar_t.
using ScalarWords = std::array<std::uint64_t, 4>;
static_assert(sizeof(ScalarWords) == sizeof(scalar_t));

inline ScalarWords words_of(const ScalarModN& s) {
  const scalar_t& w = s.to_scalar_t();
  return {w[0], w[1], w[2], w[3]};
}

// A weight a + b lambda (mod n) from a 128-bit weight a + 2^64 b, for
// lambda the eigenvalue of the GLV endomorphism of G1 (bn_glv_lambda):
// 2^128 distinct weights (a' + b' lambda = 0 with |a'|, |b'| < 2^64 would be
// a lattice vector far shorter than the GLV lattice's, whose vectors have
// about 127 bits), so a random linear combination with them fails to catch
// a false equation with probability 2^-128 as with plain 128-bit weights;
// and the kit's GLV split gives back a and b, two 64-bit multipliers
// instead of two of about 128 bits, so their terms cost half.
ScalarModN split_weight(const ScalarModN& w);

// sum_i scalars[i] points[i] (the point at infinity for no terms): bgn's
// multi_scalar_mul on ScalarWords, on the library's threads unless `threads`
// says the calling thread; the two spans have the same length.
curvepoint_fp_struct g1_sum_of_multiples(std::span<const curvepoint_fp_struct> points,
                                         std::span<const ScalarWords> scalars,
                                         MsmThreads threads = MsmThreads::library);

}  // namespace kavori::detail
