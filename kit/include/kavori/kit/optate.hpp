// The optimal ate pairing e: G1 x G2 -> GT (Vercauteren, "Optimal pairings",
// IEEE Trans. Inf. Theory 56(1), 2010): the Miller loop over the signed digits
// of 6u + 2 with the two closing lines for pi(Q) and -pi^2(Q), raised to
// exactly (p^12 - 1)/n.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>

#include "kavori/kit/detail/variant.hpp"
#include "kavori/kit/curve.hpp"
#include "kavori/kit/fp12.hpp"
#include "kavori/kit/twist.hpp"

namespace kavori {

// The line coefficients of the Miller loop for one Q, so that one Q can be
// paired with several P at the cost of the G1 side only. A line evaluated at
// P = (xP, yP) is line[0] yP + line[1] xP w + line[2] w^3, w = Z: one line per
// doubling and per addition of the loop, then the two closing lines. Each
// line is known up to a factor in F_p2, which the final exponentiation
// removes; optate_prepare scales every line to line[0] = 1, the form that
// is cheapest to evaluate, and lines in any other scale pair alike.
enum { OPTATE_MAX_LINES = 96 };
struct optate_prepared_struct {
  fp2e_struct line[OPTATE_MAX_LINES][3];
  int count;
  int infinity;
};

KAVORI_KIT_BEGIN

// rop = e(P, Q); 1 if either point is at infinity. P and Q may be in any
// Jacobian form.
void optate(fp12e_t rop, const twistpoint_fp2_t Q, const curvepoint_fp_t P);

// rop = op^((p^12 - 1)/n), the final exponentiation of the pairing: the
// Miller loop's value mapped to GT. Easy part by a Frobenius and one
// inversion, hard part by three exponentiations by u.
void optate_final_exponentiation(fp12e_t rop, const fp12e_t op);

void optate_prepare(optate_prepared_struct* rop, const twistpoint_fp2_t Q);
// rop = e(P, Q) for the Q that Q was prepared from; P in any Jacobian form.
void optate_prepared(fp12e_t rop, const optate_prepared_struct* Q, const curvepoint_fp_t P);

// The multi-pairing rop = e(P[0], Q[0]) e(P[1], Q[1]) ... e(P[k-1], Q[k-1])
// for prepared Q[i]: one Miller loop for all pairs, whose accumulator is
// squared once per step and multiplied by every pair's line of that step,
// then one final exponentiation (the final exponentiation is a homomorphism,
// so the value, fully reduced like every stored element, is bit for bit the
// product of the k single pairings). The P[i] may be in any Jacobian form:
// the lines are evaluated at P divided by yP (another factor the final
// exponentiation removes), from xP/yP and 1/yP, which one inversion gives for
// all P (simultaneous inversion of their Jacobian y; cheaper than making the
// points affine first). The inputs are not changed. A pair with either point
// at infinity contributes 1, and k = 0 gives 1. Costs per pair one line
// multiplication per step (85 in all); shared: 64 F_p12 squarings and the
// final exponentiation. (Multiplying two pairs' lines together first, sparse
// by sparse, saves a quarter of the reductions but measured slower here.)
void optate_multi(fp12e_t rop, const optate_prepared_struct* const Q[], const curvepoint_fp_struct* const P[],
                  size_t k);

KAVORI_KIT_END

}  // namespace kavori
