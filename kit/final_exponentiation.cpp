#include "kavori/kit/fp12.hpp"
#include "kavori/kit/optate.hpp"

#include "detail/ifma.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

// Easy part f^((p^6 - 1)(p^2 + 1)), which lands in the
// cyclotomic subgroup, where inverses are conjugates. Hard part, exactly
// (p^4 - p^2 + 1)/n = l3 p^3 + l2 p^2 + l1 p + l0 with l3 = 1,
// l2 = 6u^2 + 1, l1 = -36u^3 - 18u^2 - 12u + 1, l0 = -36u^3 - 30u^2 - 18u - 2,
// by Scott, Benger, Charlemagne, Dominguez Perez, Kachisa, "On the final
// exponentiation for calculating pairings on ordinary elliptic curves"
// (Pairing 2009, eprint 2008/490, Section 5): it is
//   y0 y1^2 y2^6 y3^12 y4^18 y5^30 y6^36
// with y0 = f^p f^(p^2) f^(p^3) = f^p (f f^p)^(p^2), y1 = 1/f, y2 = (f^(u^2))^(p^2),
// y3 = 1/(f^u)^p, y4 = 1/(f^u (f^(u^2))^p), y5 = 1/f^(u^2),
// y6 = 1/(f^(u^3) (f^(u^3))^p), taken by their vectorial addition chain.
// 3 exponentiations by u, 13 multiplications, 4 cyclotomic squarings, 6
// Frobenius maps.
void optate_final_exponentiation(fp12e_t rop, const fp12e_t op) {
#if defined(KAVORI_KIT_IFMA)
  // In the vector form, converted in and out once (and once for the
  // inversion).
  if (detail::ifma_runs()) return detail::ifma_final_exponentiation(rop, op);
#endif
  fp12e_t f, t, fu, fu2, fu3, y0, y1, y2, y3, y4, y5, y6;
  fp12e_invert(t, op);
  fp12e_conjugate(f, op);
  fp12e_mul(f, f, t);
  fp12e_frobenius_p2(t, f);
  fp12e_mul(f, f, t);

  fp12e_cyclotomic_pow_u(fu, f);
  fp12e_cyclotomic_pow_u(fu2, fu);
  fp12e_cyclotomic_pow_u(fu3, fu2);
  fp12e_frobenius_p(t, f);
  fp12e_mul(y0, f, t);
  fp12e_frobenius_p2(y0, y0);
  fp12e_mul(y0, y0, t);
  fp12e_conjugate(y1, f);
  fp12e_frobenius_p2(y2, fu2);
  fp12e_frobenius_p(y3, fu);
  fp12e_conjugate(y3, y3);
  fp12e_frobenius_p(y4, fu2);
  fp12e_mul(y4, y4, fu);
  fp12e_conjugate(y4, y4);
  fp12e_conjugate(y5, fu2);
  fp12e_frobenius_p(y6, fu3);
  fp12e_mul(y6, y6, fu3);
  fp12e_conjugate(y6, y6);

  fp12e_t t0, t1;
  fp12e_cyclotomic_square(t0, y6);
  fp12e_mul(t0, t0, y4);
  fp12e_mul(t0, t0, y5);
  fp12e_mul(t1, y3, y5);
  fp12e_mul(t1, t1, t0);
  fp12e_mul(t0, t0, y2);
  fp12e_cyclotomic_square(t1, t1);
  fp12e_mul(t1, t1, t0);
  fp12e_cyclotomic_square(t1, t1);
  fp12e_mul(t0, t1, y1);
  fp12e_mul(t1, t1, y0);
  fp12e_cyclotomic_square(t0, t0);
  fp12e_mul(rop, t0, t1);
}

KAVORI_KIT_END

}  // namespace kavori
