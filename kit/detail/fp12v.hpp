// F_p2 and F_p12 in the eight lanes of fpv (kit/detail/fpv.hpp).
//
// fp2v: eight F_p2 elements, lane j being im[j] i + re[j].
//
// fp12v, the lane layout of an F_p12 element: written over F_p2 with
// w = Z (w^2 = Y, w^6 = xi = i + 3),
//   x = f0 + f1 w + f2 w^2 + f3 w^3 + f4 w^4 + f5 w^5,
// lane k (k = 0..5) of re holds the constant coefficient of f_k and lane k of
// im its coefficient of i. f_k is, in the stored form a Z + b (fp12e), the
// coefficient of Y^(k/2) in b for even k and in a for odd k:
//   lane 0: b.m_c   lane 1: a.m_c   lane 2: b.m_b
//   lane 3: a.m_b   lane 4: b.m_a   lane 5: a.m_a
// Lanes 6 and 7 carry no value: the conversions set them to 0, operations
// may leave anything there, and nothing reads them as part of x.
//
// Why this layout: multiplying by w^j moves f_k to lane k + j, the ones that
// pass w^6 multiplied by xi, so a product x y = sum_j f_j w^j y is six
// broadcasts of a lane of x times shifts of y, all lanes doing the same F_p2
// arithmetic; the sparse line of the Miller loop (coefficients at w^0, w^1,
// w^3) is three such terms. The real and imaginary parts in separate vectors
// make every F_p2 operation lane-wise, with no permutation inside F_p2.
// The cyclotomic squaring's F_p4 pairs (f_k, f_(k+3)) are lanes k and k + 3.
//
// Bounds as in fpv.hpp: the conversions in, and every product, give
// coefficients hardly above p (below p + T / 2^312 for the reduced T).
#pragma once

#include "kavori/kit/fp12.hpp"
#include "fpv.hpp"

namespace kavori::detail {

struct fp2v {
  fpv re, im;
};

// An F_p12 element in the layout above.
using fp12v = fp2v;

// Lane j from *e[j], or 0 where e[j] is null.
KAVORI_FPV_INLINE fp2v fp2v_load(const fp2e_struct* const e[8]) {
  const fpe_struct *re[8], *im[8];
  for (int j = 0; j < 8; j++) {
    re[j] = e[j] ? &e[j]->m_b : nullptr;
    im[j] = e[j] ? &e[j]->m_a : nullptr;
  }
  return {fpv_load(re), fpv_load(im)};
}

// Lane j to *e[j] where e[j] is not null.
KAVORI_FPV_INLINE void fp2v_store(fp2e_struct* const e[8], const fp2v& a) {
  fpe_struct *re[8], *im[8];
  for (int j = 0; j < 8; j++) {
    re[j] = e[j] ? &e[j]->m_b : nullptr;
    im[j] = e[j] ? &e[j]->m_a : nullptr;
  }
  fpv_store(re, a.re);
  fpv_store(im, a.im);
}

// The word offsets in fp12e_struct of the coefficient of i of f_0 .. f_5
// (the constant coefficient follows 4 words later), and the lanes that hold
// them.
inline constexpr int fp12v_word_offset[6] = {40, 16, 32, 8, 24, 0};
inline constexpr __mmask8 fp12v_lanes = 0x3f;
static_assert(sizeof(fp12e_struct) == 48 * sizeof(uint64_t), "fp12e_struct is twelve fpe_struct");

KAVORI_FPV_INLINE __m512i fp12v_index(int plus) {
  const int* o = fp12v_word_offset;
  return _mm512_setr_epi64(o[0] + plus, o[1] + plus, o[2] + plus, o[3] + plus, o[4] + plus, o[5] + plus, 0, 0);
}

KAVORI_FPV_INLINE fp12v fp12v_load(const fp12e_t x) {
  const uint64_t* base = &x->m_a.m_a.m_a.v[0];
  return {fpv_gather(base, fp12v_index(4), fp12v_lanes), fpv_gather(base, fp12v_index(0), fp12v_lanes)};
}

// rop fully reduced.
KAVORI_FPV_INLINE void fp12v_store(fp12e_t rop, const fp12v& x) {
  uint64_t* base = &rop->m_a.m_a.m_a.v[0];
  fpv_scatter(base, fp12v_index(4), fp12v_lanes, x.re);
  fpv_scatter(base, fp12v_index(0), fp12v_lanes, x.im);
}

// Lane-wise F_p2 arithmetic, bounds as the fpv routines they call.
KAVORI_FPV_INLINE fp2v fp2v_add(const fp2v& a, const fp2v& b) { return {fpv_add(a.re, b.re), fpv_add(a.im, b.im)}; }

// a - b + k p (1 + i), for b's coefficients below k p.
template <int k>
KAVORI_FPV_INLINE fp2v fp2v_sub(const fp2v& a, const fp2v& b) {
  return {fpv_sub<k>(a.re, b.re), fpv_sub<k>(a.im, b.im)};
}

// The conjugate, re - (im - k p) i, for im below k p.
template <int k>
KAVORI_FPV_INLINE fp2v fp2v_conjugate(const fp2v& a) {
  return {a.re, fpv_neg<k>(a.im)};
}

// a xi = (3 re - im) + (re + 3 im) i, the first plus k p, for im below k p:
// coefficients below 3 re + k p and re + 3 im.
template <int k>
KAVORI_FPV_INLINE fp2v fp2v_mul_xi(const fp2v& a) {
  return {fpv_sub<k>(fpv_triple(a.re), a.im), fpv_add(a.re, fpv_triple(a.im))};
}

// The unreduced product (schoolbook, 4 products): (a.re b.re - a.im b.im +
// k p^2) + (a.re b.im + a.im b.re) i, for a.im b.im below k p^2.
struct fp2v_wide {
  fpv_wide re, im;
};

template <int k>
KAVORI_FPV_INLINE fp2v_wide fp2v_mul_wide(const fp2v& a, const fp2v& b) {
  return {fpv_wide_sub<k>(fpv_mul_wide(a.re, b.re), fpv_mul_wide(a.im, b.im)),
          fpv_wide_add(fpv_mul_wide(a.re, b.im), fpv_mul_wide(a.im, b.re))};
}

KAVORI_FPV_INLINE fp2v fp2v_reduce(const fp2v_wide& t) { return {fpv_reduce(t.re), fpv_reduce(t.im)}; }

// a b, for a.im b.im below k p^2 (k = 4: coefficients below 2p).
template <int k = 4>
KAVORI_FPV_INLINE fp2v fp2v_mul(const fp2v& a, const fp2v& b) {
  return fp2v_reduce(fp2v_mul_wide<k>(a, b));
}

}  // namespace kavori::detail
