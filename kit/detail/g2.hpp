// G2 for the kit's shared templates: E': y^2 = x^3 + 3/xi over F_p2 as the
// field traits of kavori/kit/detail/jacobian.hpp, with the Frobenius
// endomorphism psi (its scalar splitting is multiscalar::frobenius_lattice).
// Used by the single and the multi-scalar multiplications. In the variant
// namespace, not in detail, since the traits bind the inline F_p2 routines
// of the unit's instruction set.
#pragma once

#include "kavori/kit/constants.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

// E': y^2 = x^3 + 3/xi over F_p2, for the shared Jacobian formulas.
struct g2 {
  using elem = fp2e_struct;
  using point = twistpoint_fp2_struct;
  static constexpr fp2e_struct b = bn_twist_b;
  static constexpr auto add = fp2e_add, sub = fp2e_sub, mul = fp2e_mul;
  static constexpr auto neg = fp2e_neg, dbl = fp2e_double, triple = fp2e_triple, square = fp2e_square,
                        invert = fp2e_invert, set = fp2e_set;
  static constexpr auto setzero = fp2e_setzero, setone = fp2e_setone;
  static constexpr auto iszero = fp2e_iszero, isone = fp2e_isone;
  static constexpr auto iseq = fp2e_iseq;

  // psi(x, y) = (conj(x) xi^((p-1)/3), conj(y) xi^((p-1)/2)), the untwisted
  // p-power Frobenius; in Jacobian coordinates z is conjugated too. psi is an
  // endomorphism of E' and acts as p on G2.
  static void endo(point* rop, const point* op) {
    fp2e_conjugate(&rop->m_x, &op->m_x);
    fp2e_mul(&rop->m_x, &rop->m_x, &bn_xi_p_minus_1_over_3);
    fp2e_conjugate(&rop->m_y, &op->m_y);
    fp2e_mul(&rop->m_y, &rop->m_y, &bn_xi_p_minus_1_over_2);
    fp2e_conjugate(&rop->m_z, &op->m_z);
    fp2e_setzero(&rop->m_t);
  }

  // psi keeps a common z of a table only if z is in F_p: lambda = conj(z)
  // takes z to its norm z conj(z).
  static void scale_for_endo(elem* lambda, const elem* z) { fp2e_conjugate(lambda, z); }
};

KAVORI_KIT_END

}  // namespace kavori
