// The kit's AVX-512 IFMA form of GT arithmetic: the entry points that the
// scalar routines call when ifma_runs() says so. Defined in the *_ifma.cpp
// units, which are compiled once with KAVORI_IFMA_FLAGS, and only where the
// build defines KAVORI_KIT_IFMA; this header has no vector types, so the
// scalar units of either form include it.
#pragma once

#include "kavori/kit/fp12.hpp"

namespace kavori::detail {

// Whether this process runs the vector form: the CPU and the OS have it
// (runs_ifma in kit/detail/cpu.hpp) and it is switched on (set_gt_vector in
// kavori/kit/arithmetic.hpp). Always false without KAVORI_KIT_IFMA.
bool ifma_runs();

// The vector forms of fp12e_mul, fp12e_cyclotomic_square,
// fp12e_cyclotomic_pow_u and optate_final_exponentiation, with their
// contracts (rop may alias the operands).
void ifma_fp12_mul(fp12e_t rop, const fp12e_t a, const fp12e_t b);
void ifma_fp12_cyclotomic_square(fp12e_t rop, const fp12e_t op);
void ifma_fp12_cyclotomic_pow_u(fp12e_t rop, const fp12e_t op);
void ifma_final_exponentiation(fp12e_t rop, const fp12e_t op);
// The vector forms of fp12e_gt_pow_vartime (the same split along the
// Frobenius and windows) and of fp12e_cyclotomic_pow_vartime (a width-5 NAF
// of k, where the scalar form has its own recoding: the same power in the
// cyclotomic subgroup, not elsewhere).
void ifma_fp12_gt_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k);
void ifma_fp12_cyclotomic_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k);

}  // namespace kavori::detail
