// F_p12 = F_p6[Z]/(Z^2 - Y). An element m_a * Z + m_b, stored in that order.
// GT is the subgroup of order n of F_p12*.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/kit/detail/variant.hpp"
#include "kavori/kit/fp6.hpp"
#include "kavori/kit/scalar.hpp"

namespace kavori {

struct fp12e_struct {
  fp6e_struct m_a;
  fp6e_struct m_b;
};
typedef fp12e_struct fp12e_t[1];

KAVORI_KIT_BEGIN

void fp12e_setzero(fp12e_t rop);
void fp12e_setone(fp12e_t rop);
void fp12e_set(fp12e_t rop, const fp12e_t op);
int fp12e_iszero(const fp12e_t op);
int fp12e_isone(const fp12e_t op);
int fp12e_iseq(const fp12e_t a, const fp12e_t b);

void fp12e_mul(fp12e_t rop, const fp12e_t a, const fp12e_t b);
// The end of Karatsuba over F_p6 for rop = (a Z + b)(c Z + d), from the
// unreduced products sum = (a + b)(c + d), low = b d and high = a c (which it
// overwrites): rop = (sum - low - high) Z + (low + high Y), each coefficient
// reduced once. The caller keeps the combinations' magnitudes below 2^572.
void fp12e_karatsuba_reduce(fp12e_t rop, fp6wide_t sum, fp6wide_t low, fp6wide_t high);
void fp12e_square(fp12e_t rop, const fp12e_t op);
// op^-1; 0 gives 0.
void fp12e_invert(fp12e_t rop, const fp12e_t op);
// a * Z + b -> -a * Z + b, which is op^(p^6): the inverse of an element of
// the cyclotomic subgroup (so of GT).
void fp12e_conjugate(fp12e_t rop, const fp12e_t op);
// op^p, op^(p^2), op^(p^3).
void fp12e_frobenius_p(fp12e_t rop, const fp12e_t op);
void fp12e_frobenius_p2(fp12e_t rop, const fp12e_t op);
void fp12e_frobenius_p3(fp12e_t rop, const fp12e_t op);

// op^k for every element of F_p12 and every four-word k; k = 0 gives 1.
void fp12e_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k);

// Valid only in the cyclotomic subgroup of order p^4 - p^2 + 1 (which holds
// GT): the square by Granger-Scott, and op^k with such squarings and free
// inverses; k = 0 gives 1.
void fp12e_cyclotomic_square(fp12e_t rop, const fp12e_t op);
void fp12e_cyclotomic_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k);
// op^u for the curve parameter u (bn_u), in the cyclotomic subgroup only: the
// power the final exponentiation of the pairing takes three times.
void fp12e_cyclotomic_pow_u(fp12e_t rop, const fp12e_t op);

// op^k for op in GT (order n) and every four-word k, about twice as fast as
// fp12e_cyclotomic_pow_vartime: splits k along the p-power Frobenius, which
// is x -> x^(p mod n) on GT only. For other elements the result is not op^k.
void fp12e_gt_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k);

KAVORI_KIT_END

}  // namespace kavori
