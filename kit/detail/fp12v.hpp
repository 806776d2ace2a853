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

// The words of x by lane: w[j] (j < 4) word j of the constant coefficients,
// w[4 + j] of the coefficients of i, lane k from f_k, lanes 6 and 7 zero;
// and back. Each F_p2 coefficient is eight consecutive words (i's, then the
// constant's), one vector; the transposition between those and the words by
// lane runs on unpacks and two-source permutations (the processor's
// gathers and scatters, and moves through a buffer, were slower here).
//
// Memory word q of coefficient k (q < 4: of i, word q; q >= 4: constant,
// word q - 4) is lane k of u_q, u_q = w[4 + q] for q < 4 and w[q - 4] else.
// unpacklo / unpackhi (in their zero-masked forms, as in fpv.hpp) of the
// vectors of two coefficients k, k + 1 (k even) hold, at lanes q and q + 1
// of the one for q's parity, both words q; two permutations then gather the
// three pairs.
KAVORI_FPV_INLINE __m512i fp12v_pairs(int a, int b, int c, int d) {
  return _mm512_setr_epi64(a, a + 1, 8 + b, 9 + b, c, c + 1, 8 + d, 9 + d);
}

KAVORI_FPV_INLINE void fp12v_words_in(__m512i w[8], const fp12e_t x) {
  const uint64_t* base = &x->m_a.m_a.m_a.v[0];
  __m512i lo[3], hi[3];
  for (int k = 0; k < 6; k += 2) {
    const __m512i a = _mm512_loadu_si512(base + fp12v_word_offset[k]),
                  b = _mm512_loadu_si512(base + fp12v_word_offset[k + 1]);
    lo[k / 2] = _mm512_maskz_unpacklo_epi64(0xff, a, b);
    hi[k / 2] = _mm512_maskz_unpackhi_epi64(0xff, a, b);
  }
  for (int q = 0; q < 8; q++) {
    const int pos = q & ~1;
    const __m512i* s = q & 1 ? hi : lo;
    const __m512i t = _mm512_permutex2var_epi64(s[0], fp12v_pairs(pos, pos, 0, 0), s[1]);
    const __m512i u = _mm512_maskz_permutex2var_epi64(fp12v_lanes, t, _mm512_setr_epi64(0, 1, 2, 3, 8 + pos, 9 + pos, 0, 0), s[2]);
    w[q < 4 ? 4 + q : q - 4] = u;
  }
}

KAVORI_FPV_INLINE void fp12v_words_out(fp12e_t rop, const __m512i w[8]) {
  uint64_t* base = &rop->m_a.m_a.m_a.v[0];
  __m512i lo[4], hi[4];
  for (int q = 0; q < 8; q += 2) {
    const __m512i a = w[q < 4 ? 4 + q : q - 4], b = w[q < 4 ? 5 + q : q - 3];
    lo[q / 2] = _mm512_maskz_unpacklo_epi64(0xff, a, b);
    hi[q / 2] = _mm512_maskz_unpackhi_epi64(0xff, a, b);
  }
  for (int k = 0; k < 6; k++) {
    const int pos = k & ~1;
    const __m512i* s = k & 1 ? hi : lo;
    const __m512i index = fp12v_pairs(pos, pos, 0, 0);
    const __m512i low = _mm512_permutex2var_epi64(s[0], index, s[1]), high = _mm512_permutex2var_epi64(s[2], index, s[3]);
    _mm512_storeu_si512(base + fp12v_word_offset[k],
                        _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11), high));
  }
}

KAVORI_FPV_INLINE fp12v fp12v_load(const fp12e_t x) {
  __m512i w[8];
  fp12v_words_in(w, x);
  return {fpv_from_words(w), fpv_from_words(w + 4)};
}

// rop fully reduced.
KAVORI_FPV_INLINE void fp12v_store(fp12e_t rop, const fp12v& x) {
  __m512i w[8];
  fpv_to_words(w, x.re);
  fpv_to_words(w + 4, x.im);
  fp12v_words_out(rop, w);
}

// For a single product, whose operands need not be in the vector form: x in
// the words' form x 2^256 (no multiplication), and the store of a result in
// the form x 2^200 of a product of two such (one multiplication per part,
// instead of two per operand and one per part).
KAVORI_FPV_INLINE fp12v fp12v_load_words(const fp12e_t x) {
  __m512i w[8];
  fp12v_words_in(w, x);
  return {fpv_split_words(w), fpv_split_words(w + 4)};
}

KAVORI_FPV_INLINE void fp12v_store_product(fp12e_t rop, const fp12v& x) {
  __m512i w[8];
  fpv_product_to_words(w, x.re);
  fpv_product_to_words(w + 4, x.im);
  fp12v_words_out(rop, w);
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

// The products behind x y in this layout: x y = sum_j f_j (w^j y), and
// w^j y has in lane m the coefficient g_(m-j) of y for m >= j, and
// xi g_(m-j+6) for m < j. Each F_p part of y is kept in memory per limb as
// the lanes of xi y, then those of y (fp12v_shifts): the eight words from
// offset 6 - j are then the lanes of w^j y (lanes 6 and 7 hold no value), a
// load rather than a permutation. Each F_p part of x is kept as its lanes
// (fpv_lanes), each read as a broadcast.
struct alignas(64) fp12v_shifts {
  uint64_t l[5][16];
};

struct alignas(64) fpv_lanes {
  uint64_t l[5][8];
};

KAVORI_FPV_INLINE void fp12v_shifts_set(fp12v_shifts& s, const fpv& y, const fpv& xi_y) {
  for (int i = 0; i < 5; i++) {
    _mm512_store_si512(&s.l[i][0], xi_y.l[i]);
    _mm512_storeu_si512(&s.l[i][6], y.l[i]);
  }
}

// The F_p part of w^j y.
KAVORI_FPV_INLINE fpv fp12v_shift(const fp12v_shifts& s, int j) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_loadu_si512(&s.l[i][6 - j]);
  return r;
}

KAVORI_FPV_INLINE void fpv_lanes_set(fpv_lanes& x, const fpv& a) {
  for (int i = 0; i < 5; i++) _mm512_store_si512(x.l[i], a.l[i]);
}

// Lane j of the stored part, in every lane.
KAVORI_FPV_INLINE fpv fpv_lanes_broadcast(const fpv_lanes& x, int j) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = fpv_splat(x.l[i][j]);
  return r;
}

// sum over the j in `terms` (bit j for w^j) of (lane j of x) (w^j y), one F_p
// part of each, unreduced. Unrolled, so that each term's offsets are
// constants and the accumulator stays in registers: a dense product ran
// about 20 % faster so.
template <unsigned terms>
KAVORI_FPV_INLINE fpv_wide fp12v_products(const fpv_lanes& x, const fp12v_shifts& y) {
  fpv_acc acc = fpv_acc_zero();
#pragma GCC unroll 6
  for (int j = 0; j < 6; j++)
    if (terms >> j & 1) fpv_acc_add_product(acc, fpv_lanes_broadcast(x, j), fp12v_shift(y, j));
  return fpv_acc_wide(acc);
}

// x y for x whose coefficients f_j are zero outside `terms` (0x3f: every
// element; 0x0b: the Miller loop's lines, at w^0, w^1 and w^3), for
// coefficients of x and y below 2p; the result's below p + 2^-48 p.
// Karatsuba over F_p2 with the F_p2 sums per lane: with x_j = a_j + b_j i
// and w^j y = c + d i, re = sum a_j c - sum b_j d and im = sum (a_j + b_j)
// (c + d) - sum a_j c - sum b_j d: three sums of n products (n terms) and
// two reductions, 18 batches of eight products and 2 of eight reductions
// for a dense product.
//
// Bounds for n terms, coefficients below 2p: xi y has coefficients below
// 3 (2p) + 2p = 8p, c + d below 16p, a_j + b_j below 4p, so the sums of a c
// and of b d are below n (2p)(8p) = 16 n p^2, that of (a + b)(c + d) below
// 64 n p^2; the differences add 16 n p^2 and 32 n p^2, and every column stays
// below 2^61.
template <unsigned terms = 0x3f>
inline fp12v fp12v_mul_terms(const fp12v& x, const fp12v& y) {
  constexpr int n = __builtin_popcount(terms);
  const fp2v xi_y = fp2v_mul_xi<2>(y);
  fp12v_shifts c, d, cd;
  fp12v_shifts_set(c, y.re, xi_y.re);
  fp12v_shifts_set(d, y.im, xi_y.im);
  fp12v_shifts_set(cd, fpv_add(y.re, y.im), fpv_add(xi_y.re, xi_y.im));
  fpv_lanes a, b, ab;
  fpv_lanes_set(a, x.re);
  fpv_lanes_set(b, x.im);
  fpv_lanes_set(ab, fpv_add(x.re, x.im));
  const fpv_wide ac = fp12v_products<terms>(a, c), bd = fp12v_products<terms>(b, d),
                 k = fp12v_products<terms>(ab, cd);
  return {fpv_reduce(fpv_wide_sub<16 * n>(ac, bd)), fpv_reduce(fpv_wide_sub<32 * n>(k, fpv_wide_add(ac, bd)))};
}

// x y, dense.
inline fp12v fp12v_mul(const fp12v& x, const fp12v& y) { return fp12v_mul_terms<0x3f>(x, y); }

// The GT routines of kit/fp12_ifma.cpp, on elements whose coefficients are
// below 2p; each result's are below 2p too. The cyclotomic ones hold only in
// the cyclotomic subgroup, as their scalar forms (kavori/kit/fp12.hpp).
fp12v fp12v_cyclotomic_square(const fp12v& x);
fp12v fp12v_conjugate(const fp12v& x);
fp12v fp12v_frobenius_p(const fp12v& x);
fp12v fp12v_frobenius_p2(const fp12v& x);
fp12v fp12v_frobenius_p3(const fp12v& x);
fp12v fp12v_cyclotomic_pow_u(const fp12v& x);
// The hard part of the pairing's final exponentiation, x^((p^4 - p^2 + 1)/n),
// for x after the easy part (so in the cyclotomic subgroup).
fp12v fp12v_final_exponentiation_hard(const fp12v& x);
// The whole final exponentiation, rop = f^((p^12 - 1)/n), bit for bit
// optate_final_exponentiation, for a Miller loop's value f in vector form.
void fp12v_final_exponentiation(fp12e_t rop, const fp12v& f);

}  // namespace kavori::detail
