// G1: the points of E: y^2 = x^3 + 3 over F_p (the whole curve has prime order
// n). Jacobian coordinates (x, y, z): the affine point is (x/z^2, y/z^3), z = 0
// is the point at infinity; t is auxiliary and not part of the value.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>

#include "kavori/kit/detail/variant.hpp"
#include "kavori/kit/fp.hpp"
#include "kavori/kit/scalar.hpp"

namespace kavori {

struct curvepoint_fp_struct {
  fpe_struct m_x;
  fpe_struct m_y;
  fpe_struct m_z;
  fpe_struct m_t;
};
typedef curvepoint_fp_struct curvepoint_fp_t[1];

KAVORI_KIT_BEGIN

// Copies x, y, z and zeroes t.
void curvepoint_fp_set(curvepoint_fp_t rop, const curvepoint_fp_t op);
void curvepoint_fp_setneutral(curvepoint_fp_t rop);
void curvepoint_fp_double(curvepoint_fp_t rop, const curvepoint_fp_t op);
// a + b for all inputs (equal, opposite, either at infinity); faster when b is
// affine (z = 1).
void curvepoint_fp_add_vartime(curvepoint_fp_t rop, const curvepoint_fp_t a, const curvepoint_fp_t b);
void curvepoint_fp_neg(curvepoint_fp_t rop, const curvepoint_fp_t op);
// Brings a finite point to z = 1 in place; the point at infinity stays.
void curvepoint_fp_makeaffine(curvepoint_fp_t op);
// Brings every point of pts[0 .. count) to z = 1 in place with one inversion
// for all (Montgomery's simultaneous inversion, three multiplications per
// point); points at infinity stay, affine points are not touched.
void curvepoint_fp_makeaffine_all(curvepoint_fp_struct* pts, size_t count);
// k * op for every four-word k (k >= n included); k = 0 gives infinity. The
// generator bn_curvegen in affine form takes a table of its multiples, built
// once on first use.
void curvepoint_fp_scalarmult_vartime(curvepoint_fp_t rop, const curvepoint_fp_t op, const scalar_t k);
// 1 if op is on E or at infinity, else 0 (any z).
int curvepoint_fp_oncurve(const curvepoint_fp_t op);

// 1 if a and b are the same point, whatever their z (points at infinity are
// all equal), else 0; no inversion.
int curvepoint_fp_iseq(const curvepoint_fp_t a, const curvepoint_fp_t b);

KAVORI_KIT_END

}  // namespace kavori
