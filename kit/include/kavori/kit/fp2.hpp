// F_p2 = F_p[i]/(i^2 + 1). An element m_a * i + m_b: the coefficient of i is
// stored first, then the constant.
//
// The hot routines are defined inline below, for the tower above. The wide
// ones that only the F_p6 and F_p12 products call (fp2wide_mul,
// fp2wide_mulxi, fp2wide_reduce) are kept out of line ([[gnu::noinline]]):
// each is long straight-line code, and inlined into every call of those
// products it made them overflow the processor's cache of decoded
// instructions; called, fp12e_mul runs about 8 % faster and the pairing
// about 7 %. With the one-pass multiplication by xi (109 instructions),
// fp2wide_mulxi inline or not measured the same in fp12e_mul and the
// pairing, and stays out of line. fp2e_mul and the square stay inline, which
// the G2 formulas need (out of line they cost G2 scalar multiplication about
// 10 %).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/kit/detail/lazy.hpp"
#include "kavori/kit/detail/variant.hpp"
#include "kavori/kit/fp.hpp"

namespace kavori {

struct fp2e_struct {
  fpe_struct m_a;
  fpe_struct m_b;
};
typedef fp2e_struct fp2e_t[1];
// Both coefficients read as eight consecutive words (detail::mul_sum_wide).
static_assert(sizeof(fp2e_struct) == 8 * sizeof(uint64_t));

// An unreduced F_p2 value m_a * i + m_b with signed wide coefficients, for
// lazy reduction in the tower above.
struct fp2wide_struct {
  fpwide_struct m_a;
  fpwide_struct m_b;
};
typedef fp2wide_struct fp2wide_t[1];

KAVORI_KIT_BEGIN

void fp2e_setzero(fp2e_t rop);
void fp2e_setone(fp2e_t rop);
int fp2e_iszero(const fp2e_t op);
int fp2e_isone(const fp2e_t op);
int fp2e_iseq(const fp2e_t a, const fp2e_t b);

// op = a * i + b.
void fp2e_to_2fpe(fpe_t a, fpe_t b, const fp2e_t op);
void _2fpe_to_fp2e(fp2e_t rop, const fpe_t a, const fpe_t b);

// op^-1; 0 gives 0.
void fp2e_invert(fp2e_t rop, const fp2e_t op);

// A square root, as fpe_sqrt, by the norm (the "complex method"): for
// op = a1 i + a0 with a1 != 0 a root x1 i + x0 has x0^2 = (a0 +- d)/2, d^2 =
// a0^2 + a1^2 the norm, and x1 = a1 / (2 x0); for a1 = 0 it is sqrt(a0) or,
// -1 being a non-square mod p, sqrt(-a0) i. At most three roots in F_p and
// one inversion.
int fp2e_sqrt(fp2e_t rop, const fp2e_t op);

KAVORI_KIT_END

KAVORI_KIT_INLINE_BEGIN

void fp2e_set(fp2e_t rop, const fp2e_t op);
void fp2e_add(fp2e_t rop, const fp2e_t a, const fp2e_t b);
void fp2e_sub(fp2e_t rop, const fp2e_t a, const fp2e_t b);
void fp2e_neg(fp2e_t rop, const fp2e_t op);
void fp2e_double(fp2e_t rop, const fp2e_t op);
void fp2e_triple(fp2e_t rop, const fp2e_t op);
void fp2e_mul(fp2e_t rop, const fp2e_t a, const fp2e_t b);
void fp2e_mul_fpe(fp2e_t rop, const fp2e_t a, const fpe_t b);
void fp2e_square(fp2e_t rop, const fp2e_t op);
// Conjugate a * i + b -> -a * i + b, which is also the p-power Frobenius.
void fp2e_conjugate(fp2e_t rop, const fp2e_t op);
// Multiplication by xi = i + 3.
void fp2e_mulxi(fp2e_t rop, const fp2e_t op);

// Lazy reduction: the exact (unreduced) product, exact sums and differences,
// multiplication by xi, and the reduction of each coefficient. The caller
// keeps every coefficient's magnitude below 2^572 (a product is below 2^511).
void fp2wide_mul(fp2wide_t rop, const fp2e_t a, const fp2e_t b);
void fp2wide_add(fp2wide_t rop, const fp2wide_t a, const fp2wide_t b);
void fp2wide_sub(fp2wide_t rop, const fp2wide_t a, const fp2wide_t b);
void fp2wide_mulxi(fp2wide_t rop, const fp2wide_t op);
void fp2wide_reduce(fp2e_t rop, const fp2wide_t op);

inline void fp2e_set(fp2e_t rop, const fp2e_t op) { *rop = *op; }

// 2 F_p additions.
inline void fp2e_add(fp2e_t rop, const fp2e_t a, const fp2e_t b) {
  fpe_add(&rop->m_a, &a->m_a, &b->m_a);
  fpe_add(&rop->m_b, &a->m_b, &b->m_b);
}

// 2 F_p subtractions.
inline void fp2e_sub(fp2e_t rop, const fp2e_t a, const fp2e_t b) {
  fpe_sub(&rop->m_a, &a->m_a, &b->m_a);
  fpe_sub(&rop->m_b, &a->m_b, &b->m_b);
}

// 2 F_p negations.
inline void fp2e_neg(fp2e_t rop, const fp2e_t op) {
  fpe_neg(&rop->m_a, &op->m_a);
  fpe_neg(&rop->m_b, &op->m_b);
}

// 2 F_p doublings.
inline void fp2e_double(fp2e_t rop, const fp2e_t op) {
  fpe_double(&rop->m_a, &op->m_a);
  fpe_double(&rop->m_b, &op->m_b);
}

// 2 F_p triplings.
inline void fp2e_triple(fp2e_t rop, const fp2e_t op) {
  fpe_triple(&rop->m_a, &op->m_a);
  fpe_triple(&rop->m_b, &op->m_b);
}

// 1 F_p negation.
inline void fp2e_conjugate(fp2e_t rop, const fp2e_t op) {
  fpe_neg(&rop->m_a, &op->m_a);
  rop->m_b = op->m_b;
}

// Karatsuba: (a i + b)(c i + d) = ((a + b)(c + d) - ac - bd) i + (bd - ac).
// 3 F_p multiplications, 2 additions, 3 subtractions. Each product is the
// Montgomery product with its reduction interleaved (fpe_mul), which
// measured about 4 % faster than 3 unreduced products with 2 separate
// reductions, their wide subtractions in between.
inline void fp2e_mul(fp2e_t rop, const fp2e_t a, const fp2e_t b) {
  fpe_t ac, bd, sa, sb, cross;
  fpe_add(sa, &a->m_a, &a->m_b);
  fpe_add(sb, &b->m_a, &b->m_b);
  fpe_mul(ac, &a->m_a, &b->m_a);
  fpe_mul(bd, &a->m_b, &b->m_b);
  fpe_mul(cross, sa, sb);
  fpe_sub(cross, cross, ac);
  fpe_sub(&rop->m_a, cross, bd);
  fpe_sub(&rop->m_b, bd, ac);
}

// 2 F_p multiplications (b may be a coefficient of rop).
inline void fp2e_mul_fpe(fp2e_t rop, const fp2e_t a, const fpe_t b) {
  fpe_t s = {*b};
  fpe_mul(&rop->m_a, &a->m_a, s);
  fpe_mul(&rop->m_b, &a->m_b, s);
}

// (a i + b)^2 = 2ab i + (b + a)(b - a): 2 F_p multiplications, 3 additions;
// Montgomery products with their reduction interleaved (fpe_mul), about 20 %
// less latency than unreduced products with separate reductions.
inline void fp2e_square(fp2e_t rop, const fp2e_t op) {
  fpe_t sum, diff, twice_a;
  fpe_add(sum, &op->m_b, &op->m_a);
  fpe_sub(diff, &op->m_b, &op->m_a);
  fpe_double(twice_a, &op->m_a);
  fpe_mul(&rop->m_a, twice_a, &op->m_b);
  fpe_mul(&rop->m_b, sum, diff);
}

// (a i + b)(i + 3) = (3a + b) i + (3b - a): 2 triplings, 1 addition, 1 subtraction.
inline void fp2e_mulxi(fp2e_t rop, const fp2e_t op) {
  fpe_t a3, b3;
  fpe_triple(a3, &op->m_a);
  fpe_triple(b3, &op->m_b);
  fpe_add(a3, a3, &op->m_b);
  fpe_sub(b3, b3, &op->m_a);
  rop->m_a = *a3;
  rop->m_b = *b3;
}

// Schoolbook with the products summed unreduced: (a i + b)(c i + d) =
// (ad + bc) i + (bd + a (p - c)), as a p = 0 mod p, each coefficient in
// [0, 2p^2). 4 wide F_p products in two passes (detail::mul_sum_wide), one
// F_p negation; against Karatsuba's 3 products, it spares the 2 F_p
// additions and 3 wide subtractions, which cost more here than the 16 word
// multiplications it adds (p > 2^255 leaves no bit for an unreduced sum).
[[gnu::noinline]] inline void fp2wide_mul(fp2wide_t rop, const fp2e_t a, const fp2e_t b) {
  // The cross terms of (a, b) and (c, d) give ad + bc; those of (a, b) and
  // (d, p - c) give a (p - c) + bd.
  uint64_t d_minus_c[8], borrow = 0;
  for (int i = 0; i < 4; i++) d_minus_c[i] = b->m_b.v[i];
  for (int i = 0; i < 4; i++) d_minus_c[4 + i] = detail::sub_borrow(detail::p[i], b->m_a.v[i], borrow);
  const uint64_t* x = reinterpret_cast<const uint64_t*>(a);
  detail::mul_sum_wide(rop->m_a.v, x, reinterpret_cast<const uint64_t*>(b));
  detail::mul_sum_wide(rop->m_b.v, x, d_minus_c);
  rop->m_a.v[8] = 0;
  rop->m_b.v[8] = 0;
}

inline void fp2wide_add(fp2wide_t rop, const fp2wide_t a, const fp2wide_t b) {
  fpwide_add(&rop->m_a, &a->m_a, &b->m_a);
  fpwide_add(&rop->m_b, &a->m_b, &b->m_b);
}

inline void fp2wide_sub(fp2wide_t rop, const fp2wide_t a, const fp2wide_t b) {
  fpwide_sub(&rop->m_a, &a->m_a, &b->m_a);
  fpwide_sub(&rop->m_b, &a->m_b, &b->m_b);
}

// (a i + b)(i + 3) = (3a + b) i + (3b - a): one pass over the words for each
// coefficient (detail::wide_triple_add, wide_triple_sub); 3b - a goes
// through a copy, since rop may be op.
[[gnu::noinline]] inline void fp2wide_mulxi(fp2wide_t rop, const fp2wide_t op) {
  fpwide_t b;
  detail::wide_triple_sub(b->v, op->m_b.v, op->m_a.v);
  detail::wide_triple_add(rop->m_a.v, op->m_a.v, op->m_b.v);
  rop->m_b = *b;
}

[[gnu::noinline]] inline void fp2wide_reduce(fp2e_t rop, const fp2wide_t op) {
  fpwide_reduce(&rop->m_a, &op->m_a);
  fpwide_reduce(&rop->m_b, &op->m_b);
}

KAVORI_KIT_INLINE_END

}  // namespace kavori
