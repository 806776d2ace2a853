// Multi-scalar multiplication of the value types: sum_i scalars[i] * points[i]
// for G1 points (Curvepoint, or the kit's curvepoint_fp_struct records), G2
// points (the kit's twistpoint_fp2_struct records, which must lie in G2) and
// the two pair types (CurveBipoint, TwistBipoint, componentwise). The kit's
// curvepoint_fp_msm_vartime and twistpoint_fp2_msm_vartime do the work
// (kavori/kit/msm.hpp): points in any Jacobian form, infinity, zero scalars
// and scalars >= n (any four-word value, taken mod n) are allowed, and no
// terms give infinity. Variable time, for public values. Spans of different
// lengths throw std::invalid_argument.
//
// With MsmThreads::library the terms are split into ranges on the library's
// threads (kavori::parallel_for, at most thread_limit() ranges of at least
// 1024 terms) and the partial sums are added in range order; the sum is the
// same group element for every thread count.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <span>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/kit.hpp"

namespace kavori {

// Where the work runs: on the calling thread, or on the library's threads.
enum class MsmThreads { caller, library };

Curvepoint multi_scalar_mul(std::span<const Curvepoint> points, std::span<const scalar_t> scalars,
                            MsmThreads threads = MsmThreads::caller);
curvepoint_fp_struct multi_scalar_mul(std::span<const curvepoint_fp_struct> points, std::span<const scalar_t> scalars,
                                      MsmThreads threads = MsmThreads::caller);
twistpoint_fp2_struct multi_scalar_mul(std::span<const twistpoint_fp2_struct> points,
                                       std::span<const scalar_t> scalars, MsmThreads threads = MsmThreads::caller);
CurveBipoint multi_scalar_mul(std::span<const CurveBipoint> points, std::span<const scalar_t> scalars,
                              MsmThreads threads = MsmThreads::caller);
TwistBipoint multi_scalar_mul(std::span<const TwistBipoint> points, std::span<const scalar_t> scalars,
                              MsmThreads threads = MsmThreads::caller);

}  // namespace kavori
