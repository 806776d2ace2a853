// The Miller side of the pairing in the AVX-512 IFMA form (kit/optate_ifma.cpp):
// the entry points that the scalar pairing and fp12e_square call where
// ifma_runs() (kit/detail/ifma.hpp) says so. Defined only where the build
// defines KAVORI_KIT_IFMA; no vector types here, so that the scalar units of
// either form include it.
#pragma once

#include <cstddef>

#include "kavori/kit/fp12.hpp"
#include "kavori/kit/optate.hpp"

namespace kavori::detail {

// A finite point P = (xP, yP) of E(F_p) as the lines are evaluated at it:
// xs = xP/yP and ys = 1/yP (the line divided by yP, a factor in F_p that the
// final exponentiation removes).
struct line_point {
  fpe_struct xs, ys;
};

// op^2, bit for bit fp12e_square.
void fp12e_square_ifma(fp12e_t rop, const fp12e_t op);

// rop = f l / yP for the line l = line[0] yP + line[1] xP w + line[2] w^3 (the
// storage of optate_prepared_struct) at the point `at`: the Miller loop's
// line product, its prepared form where line[0] = 1. rop may be f.
void mul_line_ifma(fp12e_t rop, const fp12e_t f, const fp2e_struct line[3], const line_point& at);

// The product of the pairings e(P[j], Q[j]), j < pairs, pairs > 0, both
// points finite: the Miller loop and the final exponentiation, with the
// loop's value kept in the vector form from the first line to the end; bit
// for bit optate_multi.
void optate_multi_ifma(fp12e_t rop, const optate_prepared_struct* const Q[], const line_point P[], std::size_t pairs);

}  // namespace kavori::detail
