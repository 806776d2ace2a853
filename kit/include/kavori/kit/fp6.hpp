// F_p6 = F_p2[Y]/(Y^3 - xi), xi = i + 3. An element m_a * Y^2 + m_b * Y + m_c,
// stored in that order.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/kit/detail/variant.hpp"
#include "kavori/kit/fp2.hpp"

namespace kavori {

struct fp6e_struct {
  fp2e_struct m_a;
  fp2e_struct m_b;
  fp2e_struct m_c;
};
typedef fp6e_struct fp6e_t[1];

// An unreduced F_p6 value, for lazy reduction in F_p12.
struct fp6wide_struct {
  fp2wide_struct m_a;
  fp2wide_struct m_b;
  fp2wide_struct m_c;
};
typedef fp6wide_struct fp6wide_t[1];

KAVORI_KIT_BEGIN

void fp6e_setzero(fp6e_t rop);
void fp6e_setone(fp6e_t rop);
void fp6e_set(fp6e_t rop, const fp6e_t op);
int fp6e_iszero(const fp6e_t op);
int fp6e_isone(const fp6e_t op);
int fp6e_iseq(const fp6e_t a, const fp6e_t b);

void fp6e_add(fp6e_t rop, const fp6e_t a, const fp6e_t b);
void fp6e_sub(fp6e_t rop, const fp6e_t a, const fp6e_t b);
void fp6e_neg(fp6e_t rop, const fp6e_t op);
void fp6e_mul(fp6e_t rop, const fp6e_t a, const fp6e_t b);
void fp6e_mul_fp2e(fp6e_t rop, const fp6e_t a, const fp2e_t b);
void fp6e_square(fp6e_t rop, const fp6e_t op);
// op^-1; 0 gives 0.
void fp6e_invert(fp6e_t rop, const fp6e_t op);
// Multiplication by Y.
void fp6e_multau(fp6e_t rop, const fp6e_t op);
// op^p and op^(p^2).
void fp6e_frobenius_p(fp6e_t rop, const fp6e_t op);
void fp6e_frobenius_p2(fp6e_t rop, const fp6e_t op);

// Lazy reduction: the exact product (each coefficient below 2^516 in
// magnitude), exact sums and differences, multiplication by Y, and the
// reduction of each coefficient (the caller keeps magnitudes below 2^572).
void fp6wide_mul(fp6wide_t rop, const fp6e_t a, const fp6e_t b);
void fp6wide_add(fp6wide_t rop, const fp6wide_t a, const fp6wide_t b);
void fp6wide_sub(fp6wide_t rop, const fp6wide_t a, const fp6wide_t b);
void fp6wide_multau(fp6wide_t rop, const fp6wide_t op);
void fp6wide_reduce(fp6e_t rop, const fp6wide_t op);

KAVORI_KIT_END

}  // namespace kavori
