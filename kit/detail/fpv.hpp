// F_p in eight lanes with AVX-512 IFMA: eight independent elements, one per
// 64-bit lane, each in radix 2^52 with five limbs (limb i of every lane in
// the vector l[i]), in Montgomery form x R mod p with R = 2^312.
//
// vpmadd52luq / vpmadd52huq add the low / high 52 bits of the 104-bit
// product of the low 52 bits of two lanes to a 64-bit accumulator: eight
// 52 x 52-bit products per instruction. A multiplication input must have
// normalised limbs (each below 2^52: the instruction ignores the bits above)
// and so a value below 2^260.
//
// Bounds. p < 2^255.17, so 2^260 > 28.5 p: an element may be any value below
// 2^260 with normalised limbs, not necessarily reduced (below 28 p, say).
// The reduction (fpv_reduce, Montgomery's REDC) of a double-width value T
// returns (T + m p) / R with m < R, so below T / R + p, and R > 2^56 p:
// below (1 + T / (2^56 p^2)) p, which for any T the kit forms (sums of at
// most a few hundred products of elements below 28 p, T < 2^19 p^2) is below
// 1.0001 p, with no final subtraction. Six rounds of 52 bits (R = 2^312)
// rather than five (2^260) cost 11 more multiplications a reduction and keep
// that bound for the sums of six and more products that F_p12 arithmetic
// reduces at once; with R = 2^260 the bound would be T / 2^260 + p, which
// for such sums grows from one product to the next. Only the conversion out
// (fpv_store) reduces fully.
//
// Limbs are signed 64-bit integers between operations that subtract:
// fpv_normalise propagates carries with arithmetic shifts, so a limb may be
// negative as long as the whole value is not.
//
// Compiled only in the *_ifma.cpp units (KAVORI_IFMA_FLAGS).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "kavori/kit/fp.hpp"

namespace kavori::detail {

inline constexpr uint64_t fpv_mask52 = (uint64_t(1) << 52) - 1;

// p in five 52-bit limbs, and -p^-1 mod 2^52.
inline constexpr uint64_t fpv_p[5] = {0xcac6c5e089667ULL, 0xd120b5b59e185ULL, 0x184dc21ee5b88ULL, 0x87f9aa6fecb86ULL,
                                      0x8fb501e34aa3ULL};
inline constexpr uint64_t fpv_p_inv_neg = 0x7f9007f17daa9ULL;
static_assert(((fpv_p[0] * fpv_p_inv_neg) & fpv_mask52) == fpv_mask52, "p * (-p^-1) = -1 mod 2^52");
static_assert(fpv_p[0] == (p[0] & fpv_mask52) && fpv_p[4] == p[3] >> 16, "the limbs of p are the words of p");
// p^2 in ten limbs.
inline constexpr uint64_t fpv_p2[10] = {0xb9da562ccdd71ULL, 0x8958944bbe6deULL, 0x3d5db672453b6ULL, 0xb60e4bc463585ULL,
                                        0xda933325ba399ULL, 0x5f30e07f94bfULL,  0x3a251997c3778ULL, 0xa2b4982e41a6cULL,
                                        0xdcd89ee4a17e6ULL, 0x50abb81798cULL};
// 2^368 mod p in limbs: the Montgomery product by it takes x 2^256 (the
// words' form) to x 2^312 = x R, and the form x 2^200 of a product of two
// elements in the words' form to x 2^256.
inline constexpr uint64_t fpv_factor_2_368[5] = {0x315d01ad973afULL, 0x7f766a6893293ULL, 0x1ccf4642c69b7ULL,
                                              0xfdda84fcc5d75ULL, 0x2be59c670c1cULL};

// Eight elements, limb i of lane j in lane j of l[i].
struct fpv {
  __m512i l[5];
};

// Eight double-width values: an unreduced product or sum of products, value
// sum l[k] 2^(52 k) with signed, unnormalised columns (each product adds at
// most ten terms below 2^52 to a column, so sums of dozens stay far from
// 2^63).
struct fpv_wide {
  __m512i l[10];
};

#define KAVORI_FPV_INLINE [[gnu::always_inline]] inline

KAVORI_FPV_INLINE __m512i fpv_splat(uint64_t w) { return _mm512_set1_epi64((long long)w); }

// Shifts and the one-source permutation, in their zero-masked forms (all
// lanes kept): the same instructions, without the plain forms' undefined
// source, which GCC 12 reports as uninitialised.
KAVORI_FPV_INLINE __m512i fpv_srai(__m512i a, unsigned n) { return _mm512_maskz_srai_epi64(0xff, a, n); }
KAVORI_FPV_INLINE __m512i fpv_srli(__m512i a, unsigned n) { return _mm512_maskz_srli_epi64(0xff, a, n); }
KAVORI_FPV_INLINE __m512i fpv_slli(__m512i a, unsigned n) { return _mm512_maskz_slli_epi64(0xff, a, n); }
KAVORI_FPV_INLINE __m512i fpv_permutexvar(__m512i index, __m512i a) {
  return _mm512_maskz_permutexvar_epi64(0xff, index, a);
}

// Every lane the same constant, given by its limbs.
KAVORI_FPV_INLINE fpv fpv_constant(const uint64_t limbs[5]) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = fpv_splat(limbs[i]);
  return r;
}

KAVORI_FPV_INLINE fpv fpv_zero() {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_setzero_si512();
  return r;
}

// Carries from each limb into the next (arithmetic shifts, so negative limbs
// borrow): every limb but the top one ends in [0, 2^52), the top one keeps
// the rest, which is in [0, 2^52) when the value is in [0, 2^260).
KAVORI_FPV_INLINE fpv fpv_normalise(fpv a) {
  const __m512i mask = fpv_splat(fpv_mask52);
  for (int i = 0; i < 4; i++) {
    a.l[i + 1] = _mm512_add_epi64(a.l[i + 1], fpv_srai(a.l[i], 52));
    a.l[i] = _mm512_and_si512(a.l[i], mask);
  }
  return a;
}

// a + b, normalised; the caller keeps it below 2^260.
KAVORI_FPV_INLINE fpv fpv_add(const fpv& a, const fpv& b) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_add_epi64(a.l[i], b.l[i]);
  return fpv_normalise(r);
}

// a - b + k p, normalised: the caller keeps b below k p (so the result is
// positive) and a + k p below 2^260.
template <int k>
KAVORI_FPV_INLINE fpv fpv_sub(const fpv& a, const fpv& b) {
  fpv r;
  for (int i = 0; i < 5; i++)
    r.l[i] = _mm512_sub_epi64(_mm512_add_epi64(a.l[i], fpv_splat(k * fpv_p[i])), b.l[i]);
  return fpv_normalise(r);
}

// k p - a, for a below k p.
template <int k>
KAVORI_FPV_INLINE fpv fpv_neg(const fpv& a) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_sub_epi64(fpv_splat(k * fpv_p[i]), a.l[i]);
  return fpv_normalise(r);
}

KAVORI_FPV_INLINE fpv fpv_double(const fpv& a) { return fpv_add(a, a); }

KAVORI_FPV_INLINE fpv fpv_triple(const fpv& a) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_add_epi64(_mm512_add_epi64(a.l[i], a.l[i]), a.l[i]);
  return fpv_normalise(r);
}

// An accumulator of products: the low and the high halves of the 52 x 52-bit
// products in separate columns (lo[k] and hi[k] both weigh 2^(52 k), hi[k]
// holding high halves of column k - 1's products), so that no column waits
// on more than five dependent instructions per product, added at the end.
struct fpv_acc {
  __m512i lo[9], hi[10];
};

KAVORI_FPV_INLINE fpv_acc fpv_acc_zero() {
  fpv_acc r;
  for (int k = 0; k < 9; k++) r.lo[k] = _mm512_setzero_si512();
  for (int k = 0; k < 10; k++) r.hi[k] = _mm512_setzero_si512();
  return r;
}

// acc += a b: 25 low and 25 high halves.
KAVORI_FPV_INLINE void fpv_acc_add_product(fpv_acc& acc, const fpv& a, const fpv& b) {
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      acc.lo[i + j] = _mm512_madd52lo_epu64(acc.lo[i + j], a.l[i], b.l[j]);
      acc.hi[i + j + 1] = _mm512_madd52hi_epu64(acc.hi[i + j + 1], a.l[i], b.l[j]);
    }
}

KAVORI_FPV_INLINE fpv_wide fpv_acc_wide(const fpv_acc& acc) {
  fpv_wide r;
  r.l[0] = acc.lo[0];
  for (int k = 1; k < 9; k++) r.l[k] = _mm512_add_epi64(acc.lo[k], acc.hi[k]);
  r.l[9] = acc.hi[9];
  return r;
}

// The exact product a b.
KAVORI_FPV_INLINE fpv_wide fpv_mul_wide(const fpv& a, const fpv& b) {
  fpv_acc acc = fpv_acc_zero();
  fpv_acc_add_product(acc, a, b);
  return fpv_acc_wide(acc);
}

KAVORI_FPV_INLINE fpv_wide fpv_wide_add(const fpv_wide& a, const fpv_wide& b) {
  fpv_wide r;
  for (int k = 0; k < 10; k++) r.l[k] = _mm512_add_epi64(a.l[k], b.l[k]);
  return r;
}

// a - b + k p^2, for b below k p^2: the same residue.
template <int k>
KAVORI_FPV_INLINE fpv_wide fpv_wide_sub(const fpv_wide& a, const fpv_wide& b) {
  fpv_wide r;
  for (int c = 0; c < 10; c++) r.l[c] = _mm512_sub_epi64(_mm512_add_epi64(a.l[c], fpv_splat(k * fpv_p2[c])), b.l[c]);
  return r;
}

// `rounds` rounds of Montgomery reduction on the columns t[0 .. rounds + 4]:
// m = t_k (-p^-1) mod 2^52, then t += m p 2^(52 k), which clears the low 52
// bits of t_k, whose carry goes on into t_(k+1). The result, (T + m p) /
// 2^(52 rounds) with m < 2^(52 rounds), is in t[rounds .. rounds + 4],
// normalised. 11 multiplications a round.
template <int rounds>
KAVORI_FPV_INLINE fpv fpv_redc(__m512i t[rounds + 5]) {
  const __m512i zero = _mm512_setzero_si512(), n0 = fpv_splat(fpv_p_inv_neg);
  for (int k = 0; k < rounds; k++) {
    const __m512i m = _mm512_madd52lo_epu64(zero, t[k], n0);
    for (int i = 0; i < 5; i++) {
      t[k + i] = _mm512_madd52lo_epu64(t[k + i], m, fpv_splat(fpv_p[i]));
      t[k + i + 1] = _mm512_madd52hi_epu64(t[k + i + 1], m, fpv_splat(fpv_p[i]));
    }
    t[k + 1] = _mm512_add_epi64(t[k + 1], fpv_srai(t[k], 52));
  }
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = t[i + rounds];
  return fpv_normalise(r);
}

// Montgomery reduction, T 2^-312 mod p, below T / 2^312 + p (see the
// bounds above), for T in [0, 2^312 (2^260 - p)): six rounds, 66
// multiplications.
KAVORI_FPV_INLINE fpv fpv_reduce(const fpv_wide& wide) {
  __m512i t[11];
  for (int k = 0; k < 10; k++) t[k] = wide.l[k];
  t[10] = _mm512_setzero_si512();
  return fpv_redc<6>(t);
}

// a 2^-56 mod p, below a / 2^56 + p (so below p + 2^-51 p): the two rounds of
// reduction of a 2^48, which takes the vector form x R to the words' form
// x 2^256, or that to x 2^200, the form of a product of two elements in the
// words' form. 22 multiplications.
KAVORI_FPV_INLINE fpv fpv_shift_down(const fpv& a) {
  const __m512i mask = fpv_splat(fpv_mask52);
  __m512i t[7];
  t[0] = _mm512_setzero_si512();
  for (int j = 1; j <= 5; j++) {
    // l_i 2^(52 i + 48): the low 4 bits of l_i at the top of limb i, the
    // rest (l_i >> 4) in limb i + 1.
    const __m512i low = j < 5 ? _mm512_and_si512(fpv_slli(a.l[j], 48), mask) : _mm512_setzero_si512();
    t[j] = _mm512_add_epi64(low, fpv_srli(a.l[j - 1], 4));
  }
  t[0] = _mm512_and_si512(fpv_slli(a.l[0], 48), mask);
  t[6] = _mm512_setzero_si512();
  return fpv_redc<2>(t);
}

// a b 2^-312 mod p, below a b / 2^312 + p.
KAVORI_FPV_INLINE fpv fpv_mul(const fpv& a, const fpv& b) { return fpv_reduce(fpv_mul_wide(a, b)); }

// A partial reduction: a - q p with q = floor(a_4 M / 2^92), a_4 the top
// limb and M = floor(2^92 / (p_4 + 1)), p_4 the top limb of p. Then
// q <= a_4 / (p_4 + 1) <= a / p, and a / p - q < (a_4 + p_4 + 1) / (p_4
// (p_4 + 1)) + a_4 / 2^92 + 1 < 1 + 2^-39: the result is in [0, 2p) for any
// a below 2^260. 11 multiplications, against 116 for a Montgomery product.
inline constexpr uint64_t fpv_quotient_factor = 0x1c809f0fa10fULL;
static_assert(fpv_quotient_factor == (uint64_t)(((u128)1 << 92) / (fpv_p[4] + 1)), "M");

KAVORI_FPV_INLINE fpv fpv_reduce_partial(const fpv& a) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i q = fpv_srli(_mm512_madd52hi_epu64(zero, a.l[4], fpv_splat(fpv_quotient_factor)), 40);
  fpv r;
  __m512i carry = zero;
  for (int i = 0; i < 5; i++) {
    const __m512i pi = fpv_splat(fpv_p[i]);
    r.l[i] = _mm512_sub_epi64(_mm512_sub_epi64(a.l[i], _mm512_madd52lo_epu64(zero, q, pi)), carry);
    carry = _mm512_madd52hi_epu64(zero, q, pi);
  }
  return fpv_normalise(r);
}

// Lane j of the result is lane index[j] (0..7) of a.
KAVORI_FPV_INLINE fpv fpv_permute(const fpv& a, __m512i index) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = fpv_permutexvar(index, a.l[i]);
  return r;
}

// Lane j of the result is lane index[j] of a for index[j] in 0..7, lane
// index[j] - 8 of b for index[j] in 8..15.
KAVORI_FPV_INLINE fpv fpv_permute2(const fpv& a, __m512i index, const fpv& b) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_permutex2var_epi64(a.l[i], index, b.l[i]);
  return r;
}

// Lane j from b where bit j of mask is set, from a otherwise.
KAVORI_FPV_INLINE fpv fpv_blend(__mmask8 mask, const fpv& a, const fpv& b) {
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_mask_blend_epi64(mask, a.l[i], b.l[i]);
  return r;
}

// Every lane holds lane `lane` of a.
KAVORI_FPV_INLINE fpv fpv_broadcast(const fpv& a, int lane) { return fpv_permute(a, fpv_splat((uint64_t)lane)); }

// The fully reduced value of a, for a below 2p: a - p where that is not
// negative.
KAVORI_FPV_INLINE fpv fpv_canonical(const fpv& a) {
  fpv d;
  for (int i = 0; i < 5; i++) d.l[i] = _mm512_sub_epi64(a.l[i], fpv_splat(fpv_p[i]));
  d = fpv_normalise(d);
  return fpv_blend(_mm512_movepi64_mask(d.l[4]), d, a);
}

// From the four words of each lane (w[j]: word j, Montgomery form with
// R = 2^256, below p) to their limbs: the element in the words' form
// x 2^256, which products may take as it is (a product of two then has the
// form x 2^200).
KAVORI_FPV_INLINE fpv fpv_split_words(const __m512i w[4]) {
  const __m512i mask = fpv_splat(fpv_mask52);
  fpv a;
  a.l[0] = _mm512_and_si512(w[0], mask);
  a.l[1] = _mm512_and_si512(_mm512_or_si512(fpv_srli(w[0], 52), fpv_slli(w[1], 12)), mask);
  a.l[2] = _mm512_and_si512(_mm512_or_si512(fpv_srli(w[1], 40), fpv_slli(w[2], 24)), mask);
  a.l[3] = _mm512_and_si512(_mm512_or_si512(fpv_srli(w[2], 28), fpv_slli(w[3], 36)), mask);
  a.l[4] = fpv_srli(w[3], 16);
  return a;
}

// To the vector form: one product by 2^368 mod p, below p^2 / 2^312 + p.
KAVORI_FPV_INLINE fpv fpv_from_words(const __m512i w[4]) {
  return fpv_mul(fpv_split_words(w), fpv_constant(fpv_factor_2_368));
}

// The four words of each lane of a (below 2p): fully reduced (p subtracted
// where it is due) and repacked.
KAVORI_FPV_INLINE void fpv_pack_words(__m512i w[4], const fpv& a) {
  const fpv x = fpv_canonical(a);
  w[0] = _mm512_or_si512(x.l[0], fpv_slli(x.l[1], 52));
  w[1] = _mm512_or_si512(fpv_srli(x.l[1], 12), fpv_slli(x.l[2], 40));
  w[2] = _mm512_or_si512(fpv_srli(x.l[2], 24), fpv_slli(x.l[3], 28));
  w[3] = _mm512_or_si512(fpv_srli(x.l[3], 36), fpv_slli(x.l[4], 16));
}

// Back from the vector form to four words per lane, fully reduced, for any
// a (below 2^260): x R to x 2^256 by fpv_shift_down, then packed.
KAVORI_FPV_INLINE void fpv_to_words(__m512i w[4], const fpv& a) { fpv_pack_words(w, fpv_shift_down(a)); }

// The same from the form x 2^200 of a product of elements in the words'
// form: one product by 2^368 mod p (below 2^260 p / 2^312 + p < 2p).
KAVORI_FPV_INLINE void fpv_product_to_words(__m512i w[4], const fpv& a) {
  fpv_pack_words(w, fpv_mul(a, fpv_constant(fpv_factor_2_368)));
}

// Lane j from *e[j], or 0 where e[j] is null; in the vector form, or as
// stored (fpv_split_words) where `convert` is false.
KAVORI_FPV_INLINE fpv fpv_load(const fpe_struct* const e[8], bool convert = true) {
  alignas(64) uint64_t w[4][8];
  for (int j = 0; j < 8; j++)
    for (int i = 0; i < 4; i++) w[i][j] = e[j] ? e[j]->v[i] : 0;
  __m512i v[4];
  for (int i = 0; i < 4; i++) v[i] = _mm512_load_si512(w[i]);
  return convert ? fpv_from_words(v) : fpv_split_words(v);
}

// Lane j to *e[j] where e[j] is not null.
KAVORI_FPV_INLINE void fpv_store(fpe_struct* const e[8], const fpv& a) {
  __m512i v[4];
  fpv_to_words(v, a);
  alignas(64) uint64_t w[4][8];
  for (int i = 0; i < 4; i++) _mm512_store_si512(w[i], v[i]);
  for (int j = 0; j < 8; j++)
    if (e[j])
      for (int i = 0; i < 4; i++) e[j]->v[i] = w[i][j];
}

}  // namespace kavori::detail
