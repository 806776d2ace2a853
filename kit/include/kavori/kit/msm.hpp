// Multi-scalar multiplication: sum_i scalars[i] * points[i], i < count, in G1
// and G2, for the sums a verifier folds many group equations into.
//
// The points are Jacobian in any form (z = 1 or not) and are read only; the
// functions bring a copy of them to z = 1 with one simultaneous inversion
// (as makeaffine_all does), so callers need not normalise them first. Points
// at infinity, zero scalars and scalars >= n (any four-word value) are
// allowed; count = 0 gives the point at infinity. Every scalar is split along
// the group's endomorphism (GLV for G1, GLS for G2, as in the single
// multiplications), and then
//   - few terms take interleaved width-w NAF: one table of odd multiples per
//     point, all normalised with one inversion, and one shared chain of
//     doublings;
//   - many terms take Pippenger's bucket method over the split halves:
//     signed window digits, the width chosen from the count, and every
//     bucket filled by rounds of independent affine additions that share one
//     simultaneous inversion per round.
// The results are exact group elements, so any split of the terms into
// parts, summed, gives the same point. The kit is single-threaded: callers
// above it that want threads split the terms (e.g. with kavori::parallel_for
// of the bgn layer) and add the partial sums.
//
// Variable time: for public points and scalars (verification), not secrets.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>

#include "kavori/kit/curve.hpp"
#include "kavori/kit/detail/variant.hpp"
#include "kavori/kit/scalar.hpp"
#include "kavori/kit/twist.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

// rop = sum_i scalars[i] * points[i] in G1; rop may be one of the points.
void curvepoint_fp_msm_vartime(curvepoint_fp_t rop, const curvepoint_fp_struct* points, const scalar_t* scalars,
                               size_t count);
// rop = sum_i scalars[i] * points[i] for points of G2 (the split along psi
// holds only there, as for twistpoint_fp2_scalarmult_g2_vartime); rop may be
// one of the points.
void twistpoint_fp2_msm_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_struct* points, const scalar_t* scalars,
                                size_t count);

KAVORI_KIT_END

}  // namespace kavori
