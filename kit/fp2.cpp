/*
 * Builds F_p2 constants, comparisons, inversion and square roots out of F_p operations on the two
 * coefficients. Inversion and the general square root both go through the norm a^2 + b^2, which
 * lies in F_p. The square root verifies its candidate before it writes the result, so a failed
 * call leaves rop unchanged.
 */
#include "kavori/kit/fp2.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

void fp2e_setzero(fp2e_t rop) { *rop = fp2e_struct{}; }

void fp2e_setone(fp2e_t rop) {
  fpe_setzero(&rop->m_a);
  fpe_setone(&rop->m_b);
}

int fp2e_iszero(const fp2e_t op) { return fpe_iszero(&op->m_a) & fpe_iszero(&op->m_b); }

int fp2e_isone(const fp2e_t op) { return fpe_iszero(&op->m_a) & fpe_isone(&op->m_b); }

int fp2e_iseq(const fp2e_t a, const fp2e_t b) { return fpe_iseq(&a->m_a, &b->m_a) & fpe_iseq(&a->m_b, &b->m_b); }

void fp2e_to_2fpe(fpe_t a, fpe_t b, const fp2e_t op) {
  *a = op->m_a;
  *b = op->m_b;
}

void _2fpe_to_fp2e(fp2e_t rop, const fpe_t a, const fpe_t b) {
  rop->m_a = *a;
  rop->m_b = *b;
}

// (a i + b)^-1 = (-a i + b) / (a^2 + b^2): 2 wide squarings, 1 reduction,
// 1 F_p inversion, 2 F_p multiplications, 1 negation. The norm of 0 is 0,
// whose inverse is 0.
void fp2e_invert(fp2e_t rop, const fp2e_t op) {
  fpdbl_t aa, bb;
  fpe_t norm;
  fpdbl_mul(aa, &op->m_a, &op->m_a);
  fpdbl_mul(bb, &op->m_b, &op->m_b);
  fpdbl_add(aa, aa, bb);
  fpdbl_reduce(norm, aa);
  fpe_invert(norm, norm);
  // Writing m_b first is fine when rop is op, since only m_a is still to be read.
  fpe_mul(&rop->m_b, &op->m_b, norm);
  fpe_mul(&rop->m_a, &op->m_a, norm);
  fpe_neg(&rop->m_a, &rop->m_a);
}

int fp2e_sqrt(fp2e_t rop, const fp2e_t op) {
  const fpe_struct* a1 = &op->m_a;  // the coefficient of i
  const fpe_struct* a0 = &op->m_b;
  fpe_t x0, x1;
  if (fpe_iszero(a1)) {
    if (fpe_sqrt(x0, a0)) {
      fpe_setzero(x1);
    } else {
      // A non-square a0 may still have the root x1 i, because (x1 i)^2 = -x1^2.
      fpe_t minus;
      fpe_neg(minus, a0);
      if (!fpe_sqrt(x1, minus)) return 0;
      fpe_setzero(x0);
    }
  } else {
    // 1/2 is computed by one inversion on the first call that gets here, then reused.
    static const fpe_struct half = [] {
      fpe_t two, r;
      fpe_setone(two);
      fpe_double(two, two);
      fpe_invert(r, two);
      return *r;
    }();
    fpe_t norm, t, d;
    fpe_square(norm, a0);
    fpe_square(t, a1);
    fpe_add(norm, norm, t);
    if (!fpe_sqrt(d, norm)) return 0;
    // t = (a0 + d)/2, or (a0 - d)/2 when that is no square.
    fpe_add(t, a0, d);
    fpe_mul(t, t, &half);
    if (!fpe_sqrt(x0, t)) {
      fpe_sub(t, a0, d);
      fpe_mul(t, t, &half);
      if (!fpe_sqrt(x0, t)) return 0;
    }
    fpe_t twice;
    fpe_double(twice, x0);
    // x0 is nonzero here: t = 0 would need d^2 = a0^2, hence a1 = 0. For 2i with d = 2, t = 1, x0
    // = 1 and x1 = 1, and (i + 1)^2 = 2i.
    fpe_invert(twice, twice);
    fpe_mul(x1, a1, twice);
  }
  fp2e_t root, check;
  _2fpe_to_fp2e(root, x1, x0);
  fp2e_square(check, root);
  if (!fp2e_iseq(check, op)) return 0;
  fp2e_set(rop, root);
  return 1;
}

KAVORI_KIT_END

}  // namespace kavori
