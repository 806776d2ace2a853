#include "kavori/kit/twist.hpp"

#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

namespace {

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
};

// Window widths: four parts of 66 bits, or one of 256 bits.
constexpr int gls_width = 4;
constexpr int generic_width = 5;

}  // namespace

void twistpoint_fp2_set(twistpoint_fp2_t rop, const twistpoint_fp2_t op) { detail::set<g2>(rop, op); }

void twistpoint_fp2_setneutral(twistpoint_fp2_t rop) { detail::setneutral<g2>(rop); }

void twistpoint_fp2_double(twistpoint_fp2_t rop, const twistpoint_fp2_t op) { detail::dbl<g2>(rop, op); }

void twistpoint_fp2_add_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t a, const twistpoint_fp2_t b) {
  detail::add<g2>(rop, a, b);
}

void twistpoint_fp2_neg(twistpoint_fp2_t rop, const twistpoint_fp2_t op) { detail::neg<g2>(rop, op); }

void twistpoint_fp2_makeaffine(twistpoint_fp2_t op) { detail::makeaffine<g2>(op); }

void twistpoint_fp2_makeaffine_all(twistpoint_fp2_struct* pts, size_t count) {
  std::vector<fp2e_struct> prefix(count);
  detail::makeaffine_all<g2>(pts, prefix.data(), count);
}

// E'(F_p2) has order n (2p - n) and psi acts as p only on G2, so the generic
// path multiplies by the full four-word k, unsplit and unreduced.
void twistpoint_fp2_scalarmult_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t op, const scalar_t k) {
  const signed_scalar whole = {{k[0], k[1], k[2], k[3]}, 0};
  detail::mul_vartime<detail::jacobian_group<g2>>(rop, op, &whole, 1, generic_width);
}

void twistpoint_fp2_scalarmult_g2_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t op, const scalar_t k) {
  signed_scalar parts[4];
  scalar_split(parts, k, detail::frobenius_lattice);
  detail::mul_vartime<detail::jacobian_group<g2>>(rop, op, parts, 4, gls_width);
}

int twistpoint_fp2_oncurve(const twistpoint_fp2_t op) { return detail::oncurve<g2>(op); }

int twistpoint_fp2_ingroup(const twistpoint_fp2_t op) {
  twistpoint_fp2_t multiple;
  twistpoint_fp2_scalarmult_vartime(multiple, op, bn_n);
  return detail::isinfinity<g2>(multiple);
}

KAVORI_KIT_END

}  // namespace kavori
