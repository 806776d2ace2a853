// F_p2 = F_p[i]/(i^2 + 1). An element m_a * i + m_b: the coefficient of i is
// stored first, then the constant.
#pragma once

#include "kit/fp.h"

struct fp2e_struct {
  fpe_struct m_a;
  fpe_struct m_b;
};
typedef fp2e_struct fp2e_t[1];

void fp2e_setzero(fp2e_t rop);
void fp2e_setone(fp2e_t rop);
void fp2e_set(fp2e_t rop, const fp2e_t op);
int fp2e_iszero(const fp2e_t op);
int fp2e_isone(const fp2e_t op);
int fp2e_iseq(const fp2e_t a, const fp2e_t b);

// op = a * i + b.
void fp2e_to_2fpe(fpe_t a, fpe_t b, const fp2e_t op);
void _2fpe_to_fp2e(fp2e_t rop, const fpe_t a, const fpe_t b);

void fp2e_add(fp2e_t rop, const fp2e_t a, const fp2e_t b);
void fp2e_sub(fp2e_t rop, const fp2e_t a, const fp2e_t b);
void fp2e_neg(fp2e_t rop, const fp2e_t op);
void fp2e_double(fp2e_t rop, const fp2e_t op);
void fp2e_triple(fp2e_t rop, const fp2e_t op);
void fp2e_mul(fp2e_t rop, const fp2e_t a, const fp2e_t b);
void fp2e_mul_fpe(fp2e_t rop, const fp2e_t a, const fpe_t b);
void fp2e_square(fp2e_t rop, const fp2e_t op);
// op^-1; 0 gives 0.
void fp2e_invert(fp2e_t rop, const fp2e_t op);
// Conjugate a * i + b -> -a * i + b, which is also the p-power Frobenius.
void fp2e_conjugate(fp2e_t rop, const fp2e_t op);
// Multiplication by xi = i + 3.
void fp2e_mulxi(fp2e_t rop, const fp2e_t op);
