#include "kavori/kit/fp6.hpp"

#include "kavori/kit/constants.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

// Throughout, x = x2 Y^2 + x1 Y + x0 with x2 = m_a, x1 = m_b, x0 = m_c, and
// Y^3 = xi. Every routine reads all of its operands before it writes rop, so
// rop may alias any operand.

void fp6e_setzero(fp6e_t rop) { *rop = fp6e_struct{}; }

void fp6e_setone(fp6e_t rop) {
  fp2e_setzero(&rop->m_a);
  fp2e_setzero(&rop->m_b);
  fp2e_setone(&rop->m_c);
}

void fp6e_set(fp6e_t rop, const fp6e_t op) { *rop = *op; }

int fp6e_iszero(const fp6e_t op) { return fp2e_iszero(&op->m_a) & fp2e_iszero(&op->m_b) & fp2e_iszero(&op->m_c); }

int fp6e_isone(const fp6e_t op) { return fp2e_iszero(&op->m_a) & fp2e_iszero(&op->m_b) & fp2e_isone(&op->m_c); }

int fp6e_iseq(const fp6e_t a, const fp6e_t b) {
  return fp2e_iseq(&a->m_a, &b->m_a) & fp2e_iseq(&a->m_b, &b->m_b) & fp2e_iseq(&a->m_c, &b->m_c);
}

void fp6e_add(fp6e_t rop, const fp6e_t a, const fp6e_t b) {
  fp2e_add(&rop->m_a, &a->m_a, &b->m_a);
  fp2e_add(&rop->m_b, &a->m_b, &b->m_b);
  fp2e_add(&rop->m_c, &a->m_c, &b->m_c);
}

void fp6e_sub(fp6e_t rop, const fp6e_t a, const fp6e_t b) {
  fp2e_sub(&rop->m_a, &a->m_a, &b->m_a);
  fp2e_sub(&rop->m_b, &a->m_b, &b->m_b);
  fp2e_sub(&rop->m_c, &a->m_c, &b->m_c);
}

void fp6e_neg(fp6e_t rop, const fp6e_t op) {
  fp2e_neg(&rop->m_a, &op->m_a);
  fp2e_neg(&rop->m_b, &op->m_b);
  fp2e_neg(&rop->m_c, &op->m_c);
}

// (a0 + a1)(b0 + b1) unreduced, the cross term of Karatsuba.
static void sum_product(fp2wide_t rop, const fp2e_t a0, const fp2e_t a1, const fp2e_t b0, const fp2e_t b1) {
  fp2e_t sa, sb;
  fp2e_add(sa, a0, a1);
  fp2e_add(sb, b0, b1);
  fp2wide_mul(rop, sa, sb);
}

// Karatsuba (Devegili, O hEigeartaigh, Scott, Dahab, "Multiplication and
// squaring on pairing-friendly fields", eprint 2006/471, Section 4): with
// v_j = x_j y_j,
//   c0 = v0 + xi ((x1 + x2)(y1 + y2) - v1 - v2)
//   c1 = (x0 + x1)(y0 + y1) - v0 - v1 + xi v2
//   c2 = (x0 + x2)(y0 + y2) - v0 + v1 - v2,
// with lazy reduction (Aranha, Karabina, Longa, Gebotys, Lopez, eprint
// 2010/526, Section 3): the F_p2 products stay unreduced and signed and the
// combinations are exact. An F_p2 product's coefficients lie in [0, 2p^2),
// so |c0| < 18 p^2 and |c1|, |c2| < 10 p^2, all below 2^515. 6 wide F_p2
// products (24 wide F_p products), 2 multiplications by xi, 6 F_p2 and 10
// wide F_p2 additions.
void fp6wide_mul(fp6wide_t rop, const fp6e_t x, const fp6e_t y) {
  fp2wide_t v0, v1, v2, t;
  fp2wide_struct* c0 = &rop->m_c;  // rop is wide, x and y are not: no alias
  fp2wide_struct* c1 = &rop->m_b;
  fp2wide_struct* c2 = &rop->m_a;
  fp2wide_mul(v0, &x->m_c, &y->m_c);
  fp2wide_mul(v1, &x->m_b, &y->m_b);
  fp2wide_mul(v2, &x->m_a, &y->m_a);

  sum_product(t, &x->m_b, &x->m_a, &y->m_b, &y->m_a);
  fp2wide_sub(t, t, v1);
  fp2wide_sub(t, t, v2);
  fp2wide_mulxi(c0, t);
  fp2wide_add(c0, c0, v0);

  sum_product(c1, &x->m_c, &x->m_b, &y->m_c, &y->m_b);
  fp2wide_sub(c1, c1, v0);
  fp2wide_sub(c1, c1, v1);
  fp2wide_mulxi(t, v2);
  fp2wide_add(c1, c1, t);

  sum_product(c2, &x->m_c, &x->m_a, &y->m_c, &y->m_a);
  fp2wide_sub(c2, c2, v0);
  fp2wide_add(c2, c2, v1);
  fp2wide_sub(c2, c2, v2);
}

// The lazy product with one reduction per coefficient: 6 instead of 12.
void fp6e_mul(fp6e_t rop, const fp6e_t x, const fp6e_t y) {
  fp6wide_t r;
  fp6wide_mul(r, x, y);
  fp6wide_reduce(rop, r);
}

void fp6wide_add(fp6wide_t rop, const fp6wide_t a, const fp6wide_t b) {
  fp2wide_add(&rop->m_a, &a->m_a, &b->m_a);
  fp2wide_add(&rop->m_b, &a->m_b, &b->m_b);
  fp2wide_add(&rop->m_c, &a->m_c, &b->m_c);
}

void fp6wide_sub(fp6wide_t rop, const fp6wide_t a, const fp6wide_t b) {
  fp2wide_sub(&rop->m_a, &a->m_a, &b->m_a);
  fp2wide_sub(&rop->m_b, &a->m_b, &b->m_b);
  fp2wide_sub(&rop->m_c, &a->m_c, &b->m_c);
}

// As fp6e_multau.
void fp6wide_multau(fp6wide_t rop, const fp6wide_t op) {
  fp2wide_t c;
  fp2wide_mulxi(c, &op->m_a);
  rop->m_a = op->m_b;
  rop->m_b = op->m_c;
  rop->m_c = *c;
}

void fp6wide_reduce(fp6e_t rop, const fp6wide_t op) {
  fp2wide_reduce(&rop->m_a, &op->m_a);
  fp2wide_reduce(&rop->m_b, &op->m_b);
  fp2wide_reduce(&rop->m_c, &op->m_c);
}

// 3 F_p2 multiplications.
void fp6e_mul_fp2e(fp6e_t rop, const fp6e_t a, const fp2e_t b) {
  fp2e_t s;
  fp2e_set(s, b);
  fp2e_mul(&rop->m_a, &a->m_a, s);
  fp2e_mul(&rop->m_b, &a->m_b, s);
  fp2e_mul(&rop->m_c, &a->m_c, s);
}

// Chung-Hasan SQR2 (eprint 2006/471, Section 4.2):
//   s0 = x0^2, s1 = 2 x0 x1, s2 = (x0 - x1 + x2)^2, s3 = 2 x1 x2, s4 = x2^2,
//   c0 = s0 + xi s3, c1 = s1 + xi s4, c2 = s1 + s2 + s3 - s0 - s4.
// 3 F_p2 squarings, 2 F_p2 multiplications, 2 multiplications by xi.
void fp6e_square(fp6e_t rop, const fp6e_t x) {
  fp2e_t s0, s1, s2, s3, s4, c0, c1, c2;
  fp2e_square(s0, &x->m_c);
  fp2e_mul(s1, &x->m_c, &x->m_b);
  fp2e_double(s1, s1);
  fp2e_sub(s2, &x->m_c, &x->m_b);
  fp2e_add(s2, s2, &x->m_a);
  fp2e_square(s2, s2);
  fp2e_mul(s3, &x->m_b, &x->m_a);
  fp2e_double(s3, s3);
  fp2e_square(s4, &x->m_a);

  fp2e_mulxi(c0, s3);
  fp2e_add(c0, c0, s0);
  fp2e_mulxi(c1, s4);
  fp2e_add(c1, c1, s1);
  fp2e_add(c2, s1, s2);
  fp2e_add(c2, c2, s3);
  fp2e_sub(c2, c2, s0);
  fp2e_sub(c2, c2, s4);

  rop->m_a = *c2;
  rop->m_b = *c1;
  rop->m_c = *c0;
}

// Through the norm to F_p2: with
//   A = x0^2 - xi x1 x2,  B = xi x2^2 - x0 x1,  C = x1^2 - x0 x2,
// x (A + B Y + C Y^2) = F = x0 A + xi (x2 B + x1 C) lies in F_p2, so
// x^-1 = (C Y^2 + B Y + A) / F. 9 F_p2 multiplications or squarings, one F_p2
// inversion. x = 0 gives F = 0, whose inverse is 0, so 0 maps to 0.
void fp6e_invert(fp6e_t rop, const fp6e_t x) {
  fp2e_t a, b, c, f, t;
  fp2e_square(a, &x->m_c);
  fp2e_mul(t, &x->m_b, &x->m_a);
  fp2e_mulxi(t, t);
  fp2e_sub(a, a, t);

  fp2e_square(t, &x->m_a);
  fp2e_mulxi(b, t);
  fp2e_mul(t, &x->m_c, &x->m_b);
  fp2e_sub(b, b, t);

  fp2e_square(c, &x->m_b);
  fp2e_mul(t, &x->m_c, &x->m_a);
  fp2e_sub(c, c, t);

  fp2e_mul(f, &x->m_a, b);
  fp2e_mul(t, &x->m_b, c);
  fp2e_add(f, f, t);
  fp2e_mulxi(t, f);
  fp2e_mul(f, &x->m_c, a);
  fp2e_add(f, f, t);
  fp2e_invert(f, f);

  fp2e_mul(&rop->m_a, c, f);
  fp2e_mul(&rop->m_b, b, f);
  fp2e_mul(&rop->m_c, a, f);
}

// (x2 Y^2 + x1 Y + x0) Y = x1 Y^2 + x0 Y + xi x2.
void fp6e_multau(fp6e_t rop, const fp6e_t op) {
  fp2e_t c;
  fp2e_mulxi(c, &op->m_a);
  rop->m_a = op->m_b;
  rop->m_b = op->m_c;
  rop->m_c = *c;
}

// (x2 Y^2 + x1 Y + x0)^q = x2^q gY2 Y^2 + x1^q gY Y + x0^q with Y^q = gY Y,
// Y^(2q) = gY2 Y^2, where x^q is the conjugate for q = p and x itself for
// q = p^2 (F_p2 has degree 2).
static void fp6e_frobenius(fp6e_t rop, const fp6e_t op, bool conjugate, const fp2e_t gY, const fp2e_t gY2) {
  fp2e_t a, b;
  if (conjugate) {
    fp2e_conjugate(a, &op->m_a);
    fp2e_conjugate(b, &op->m_b);
    fp2e_conjugate(&rop->m_c, &op->m_c);
  } else {
    *a = op->m_a;
    *b = op->m_b;
    rop->m_c = op->m_c;
  }
  fp2e_mul(&rop->m_a, a, gY2);
  fp2e_mul(&rop->m_b, b, gY);
}

// Y^p = xi^((p-1)/3) Y and Y^(2p) = xi^((2p-2)/3) Y^2, as Y^3 = xi.
void fp6e_frobenius_p(fp6e_t rop, const fp6e_t op) {
  fp6e_frobenius(rop, op, true, &bn_xi_p_minus_1_over_3, &bn_xi_2p_minus_2_over_3);
}

// Y^(p^2) = xi^((p^2-1)/3) Y and Y^(2p^2) = xi^((2p^2-2)/3) Y^2, both in F_p.
void fp6e_frobenius_p2(fp6e_t rop, const fp6e_t op) {
  static constexpr fp2e_struct gY = {{}, bn_xi_p2_minus_1_over_3};
  static constexpr fp2e_struct gY2 = {{}, bn_xi_2p2_minus_2_over_3};
  fp6e_frobenius(rop, op, false, &gY, &gY2);
}

KAVORI_KIT_END

}  // namespace kavori
