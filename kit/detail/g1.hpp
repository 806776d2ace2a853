// G1 for the kit's shared templates: E: y^2 = x^3 + 3 over F_p as the
// field traits of kavori/kit/detail/jacobian.hpp, with the GLV endomorphism
// and its scalar splitting. Used by the single and the multi-scalar
// multiplications. In the variant namespace, not in detail, since the
// traits bind the inline F_p routines of the unit's instruction set.
#pragma once

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

// E: y^2 = x^3 + 3 over F_p, for the shared Jacobian formulas.
struct g1 {
  using elem = fpe_struct;
  using point = curvepoint_fp_struct;
  // 3 in Montgomery form.
  static constexpr fpe_struct b = {{0x8630a1e229d50ffdULL, 0x583653ea5c7373e9ULL, 0xabd060661867b356ULL, 0x3176f68f8ace581fULL}};
  static constexpr auto add = fpe_add, sub = fpe_sub, mul = fpe_mul;
  static constexpr auto neg = fpe_neg, dbl = fpe_double, triple = fpe_triple, square = fpe_square, invert = fpe_invert,
                        set = fpe_set;
  static constexpr auto setzero = fpe_setzero, setone = fpe_setone;
  static constexpr auto iszero = fpe_iszero, isone = fpe_isone;
  static constexpr auto iseq = fpe_iseq;

  // rop = a b - 2 c d with one reduction instead of two: the exact products
  // (below p^2), c d subtracted twice with fpdbl_sub, which keeps the value
  // in [0, p * 2^256) since each product is below p^2 < p * 2^256, and one
  // REDC with its single subtraction. Values as the two reduced products,
  // doubled and subtracted, give: REDC is exact modulo p. c == d (the
  // doubling's 8 Y^4) takes the wide square.
  static void mul_sub_twice(elem* rop, const elem* a, const elem* b, const elem* c, const elem* d) {
    fpdbl_t t, u;
    fpdbl_mul(t, a, b);
    if (c == d)
      fpdbl_square(u, c);
    else
      fpdbl_mul(u, c, d);
    fpdbl_sub(t, t, u);
    fpdbl_sub(t, t, u);
    fpdbl_reduce_once(rop, t);
  }

  // The GLV endomorphism (x, y) -> (beta x, y), which is multiplication by
  // lambda on E; in Jacobian coordinates X is scaled, for any z.
  static void endo(point* rop, const point* op) {
    fpe_mul(&rop->m_x, &op->m_x, &bn_glv_beta);
    fpe_set(&rop->m_y, &op->m_y);
    fpe_set(&rop->m_z, &op->m_z);
    fpe_setzero(&rop->m_t);
  }
};

// Gallant-Lambert-Vanstone splitting for lambda = 36u^3 + 18u^2 + 6u + 1: the
// rows (2u + 1, -(6u^2 + 2u)) and (6u^2 + 4u + 1, 2u + 1) span the lattice
// (determinant n); the parts are below 2^128.
constexpr scalar_lattice glv = {
    2,
    {{scalar_poly_u(0, 2, 1), scalar_poly_u(-6, -2, 0)}, {scalar_poly_u(6, 4, 1), scalar_poly_u(0, 2, 1)}},
    {{{0x424dd4af740d1660ULL, 0x0000000000000001ULL, 0, 0}, 0},
     {{0xae13553c7c4a4446ULL, 0x55ae596cffd56e3dULL, 0x0000000000000001ULL, 0}, 0}}};

KAVORI_KIT_END

}  // namespace kavori
