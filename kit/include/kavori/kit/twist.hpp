// G2: the subgroup of order n of the twist E': y^2 = x^3 + 3/xi over F_p2,
// xi = i + 3. Jacobian coordinates as in G1.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>

#include "kavori/kit/detail/variant.hpp"
#include "kavori/kit/fp2.hpp"
#include "kavori/kit/scalar.hpp"

namespace kavori {

struct twistpoint_fp2_struct {
  fp2e_struct m_x;
  fp2e_struct m_y;
  fp2e_struct m_z;
  fp2e_struct m_t;
};
typedef twistpoint_fp2_struct twistpoint_fp2_t[1];

KAVORI_KIT_BEGIN

// Copies x, y, z and zeroes t.
void twistpoint_fp2_set(twistpoint_fp2_t rop, const twistpoint_fp2_t op);
void twistpoint_fp2_setneutral(twistpoint_fp2_t rop);
void twistpoint_fp2_double(twistpoint_fp2_t rop, const twistpoint_fp2_t op);
// a + b for all inputs (equal, opposite, either at infinity); faster when b is
// affine (z = 1).
void twistpoint_fp2_add_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t a, const twistpoint_fp2_t b);
void twistpoint_fp2_neg(twistpoint_fp2_t rop, const twistpoint_fp2_t op);
// Brings a finite point to z = 1 in place; the point at infinity stays.
void twistpoint_fp2_makeaffine(twistpoint_fp2_t op);
// Brings every point of pts[0 .. count) to z = 1 in place with one inversion
// for all (Montgomery's simultaneous inversion, three multiplications per
// point); points at infinity stay, affine points are not touched.
void twistpoint_fp2_makeaffine_all(twistpoint_fp2_struct* pts, size_t count);
// k * op for every four-word k (k >= n included); k = 0 gives infinity.
// Correct for every point of E', not only for G2. In both multiplications the
// generator bn_twistgen in affine form takes a table of its multiples, built
// once on first use.
void twistpoint_fp2_scalarmult_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t op, const scalar_t k);
// k * op for op in G2 and every four-word k, about twice as fast as
// twistpoint_fp2_scalarmult_vartime: splits k along psi, the p-power Frobenius
// twisted back to E', which is multiplication by p on G2 (Galbraith-Lin-Scott).
// For a point of E' outside G2 the result is not k * op.
void twistpoint_fp2_scalarmult_g2_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t op, const scalar_t k);
// 1 if op is on E' or at infinity, else 0 (any z).
int twistpoint_fp2_oncurve(const twistpoint_fp2_t op);
// 1 if op (on E') lies in G2, i.e. n * op is infinity.
int twistpoint_fp2_ingroup(const twistpoint_fp2_t op);

// 1 if a and b are the same point, whatever their z (points at infinity are
// all equal), else 0; no inversion.
int twistpoint_fp2_iseq(const twistpoint_fp2_t a, const twistpoint_fp2_t b);

KAVORI_KIT_END

}  // namespace kavori
