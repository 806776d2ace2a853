// The Miller side of the pairing in the AVX-512 IFMA form: the general F_p12
// squaring and the sparse line products on the lane layout of
// kit/detail/fp12v.hpp (lane k holds f_k of x = sum f_k w^k, w^6 = xi), and
// the multi-pairing's Miller loop with its accumulator kept in that form
// from the first line to the last.
//
// Each output coefficient is one sum of products, its terms laid out so
// that lane m of every term adds to lane m of the result (no permutation of
// wide values), reduced once. The routines take and return coefficients
// below 2p; a reduction returns below p + T / 2^312 (kit/detail/fpv.hpp),
// hardly above p for the sums T below 2^9 p^2 formed here.
//
// The F_p2 products are Karatsuba's over the lanes: for x y the sums
// rr = x.re y.re, ii = x.im y.im and ss = (x.re + x.im)(y.re + y.im) over
// all terms of a coefficient, then re = rr - ii and im = ss - rr - ii.
// ss - rr - ii = sum (x.re y.im + x.im y.re) exactly (the sums re + im are
// exact integers, not reduced), so im needs no added multiple of p^2; re
// gets k p^2 for rr - ii to stay positive, with k p^2 above the largest ii.
#include "detail/optate_ifma.hpp"

#include <vector>

#include "detail/fp12v.hpp"
#include "detail/miller_loop.hpp"

namespace kavori::detail {

namespace {

// F_p2 lanes ready for Karatsuba products: re, im and re + im.
struct fp2k {
  fpv re, im, sum;
};

KAVORI_FPV_INLINE fp2k karatsuba_form(const fp2v& a) { return {a.re, a.im, fpv_add(a.re, a.im)}; }

// Lane j of the result is lane index[j] of a.
KAVORI_FPV_INLINE fp2k gather(const fp2k& a, __m512i index) {
  return {fpv_permute(a.re, index), fpv_permute(a.im, index), fpv_permute(a.sum, index)};
}

// The three Karatsuba sums of the terms of each lane.
struct product_sums {
  fpv_wide rr, ii, ss;
};

KAVORI_FPV_INLINE void add_product(product_sums& s, const fp2k& x, const fp2k& y) {
  s.rr = fpv_wide_add(s.rr, fpv_mul_wide(x.re, y.re));
  s.ii = fpv_wide_add(s.ii, fpv_mul_wide(x.im, y.im));
  s.ss = fpv_wide_add(s.ss, fpv_mul_wide(x.sum, y.sum));
}

// Lanes 6 and 7 set to 0.
KAVORI_FPV_INLINE fpv clear_spare(const fpv& a) { return fpv_blend(0xc0, a, fpv_zero()); }

// The reduction of the sums, re with k p^2 added: the caller keeps ii below
// k p^2.
template <int k>
KAVORI_FPV_INLINE fp2v reduce(const product_sums& s) {
  return {fpv_reduce(fpv_wide_sub<k>(s.rr, s.ii)), fpv_reduce(fpv_wide_sub<0>(s.ss, fpv_wide_add(s.rr, s.ii)))};
}

// 2p in (unnormalised) limbs.
inline constexpr uint64_t two_p[5] = {2 * fpv_p[0], 2 * fpv_p[1], 2 * fpv_p[2], 2 * fpv_p[3], 2 * fpv_p[4]};

// a - 2p where that is not negative: below 2p for a below 4p.
KAVORI_FPV_INLINE fpv below_2p(const fpv& a) {
  const fpv d = fpv_sub<0>(a, fpv_constant(two_p));
  return fpv_blend(_mm512_movepi64_mask(d.l[4]), d, a);
}

KAVORI_FPV_INLINE __m512i load_index(const int64_t index[8]) { return _mm512_loadu_si512(index); }

// The squaring's terms. (sum f_k w^k)^2 has in lane m the sum, over the
// pairs j <= k with j + k = m or m + 6, of c f_j f_k xi^e with c = 2 for
// j < k, 1 for j = k, and e = 1 where j + k >= 6: the even lanes have four
// such pairs, the odd ones three (21 in all), so four products of the whole
// vector. Term t of lane m
// takes x from the table (f | 2f), index j or 8 + j, and y from (f | xi f),
// index k or 8 + k; a lane with fewer pairs takes x from lane 6, which is
// set to 0.
struct square_terms {
  int64_t x[4][8], y[4][8];
};

constexpr square_terms make_square_terms() {
  square_terms t{};
  for (int m = 0; m < 8; m++) {
    int n = 0;
    for (int j = 0; j < 6; j++)
      for (int k = j; k < 6; k++)
        if (m < 6 && (j + k) % 6 == m) {
          t.x[n][m] = j < k ? 8 + j : j;
          t.y[n][m] = j + k >= 6 ? 8 + k : k;
          n++;
        }
    for (; n < 4; n++) t.x[n][m] = 6;
  }
  return t;
}
constexpr square_terms square_index = make_square_terms();

// With f below 2p: x below 2p or 4p, y below 2p or 8p (xi f =
// (3 re - im + 2p) + (re + 3 im) i), so in the lanes with four pairs (the
// worst) rr and ii are below (2 2 + 2 8 + 4 8 + 4 8) p^2 = 84 p^2 (f0 f0,
// f3 xi f3, 2 f1 xi f5, 2 f2 xi f4 in lane 0). 12 products and 2 reductions
// of eight lanes.
//
// Each Karatsuba sum (rr, ii, ss) of the four terms runs in its own
// accumulator, which the product adds into (no wide sum per term): 5-15 %
// faster than adding each term's product to all three sums in turn, in an
// A/B of two binaries run three times alternately.
KAVORI_FPV_INLINE fpv_wide square_sum(const fpv& f, const fpv& twice, const fpv& xi) {
  fpv_acc acc = fpv_acc_zero();
#pragma GCC unroll 4
  for (int t = 0; t < 4; t++)
    fpv_acc_add_product(acc, fpv_permute2(f, load_index(square_index.x[t]), twice),
                        fpv_permute2(f, load_index(square_index.y[t]), xi));
  return fpv_acc_wide(acc);
}

fp12v square(const fp12v& a) {
  const fp12v f = {clear_spare(a.re), clear_spare(a.im)};
  const fp2k x1 = karatsuba_form(f);
  const fp2k x2 = {fpv_double(f.re), fpv_double(f.im), fpv_double(x1.sum)};
  const fp2k y2 = karatsuba_form(fp2v_mul_xi<2>(f));
  const product_sums s = {square_sum(x1.re, x2.re, y2.re), square_sum(x1.im, x2.im, y2.im),
                          square_sum(x1.sum, x2.sum, y2.sum)};
  return reduce<84>(s);
}

// The factors of lines l/yP = c0 + a1 w + a2 w^3 (a1 = c1 xs, a2 = c2 ys, in
// the terms of optate.cpp) that the products read: for each of two lines,
// in lanes 4 s + (0 a1, 1 xi a1, 2 a2, 3 xi a2) for s = 0, 1; or for one
// line, s = 0, and its c0 in lane 4. a1, a2 and c0 are hardly above p,
// their multiples of xi below 8p.
enum { lane_a1, lane_xi_a1, lane_a2, lane_xi_a2, lane_c0 };

// The lanes xs, xs, ys, ys, xs, xs, ys, ys of the scale of a point's lines,
// or, for `at` null, 1, 1, 0, 0 in the upper half (for c0), each value x as
// x 2^368 mod p (the vector form of x 2^56): the Montgomery product of a
// stored coefficient c 2^256 by it is c x 2^(256 + 368 - 312) = c x 2^312,
// the vector form of c x.
fpv line_scale(const line_point* at) {
  fpe_struct one;
  fpe_setone(&one);
  const fpe_struct *xs = at ? &at->xs : &one, *ys = at ? &at->ys : nullptr;
  const fpe_struct* words[8] = {xs, xs, ys, ys, xs, xs, ys, ys};
  return fpv_mul(fpv_load(words), fpv_constant(fpv_factor_2_368));
}

// The factors of line a at the point of scale sa, and of line b at the
// point of scale sb, or of a's c0 where b is null (sb then
// line_scale(nullptr)): the coefficients as stored, times the scales, one
// product for both lines.
fp2k line_factors(const fp2e_struct a[3], const fpv& sa, const fp2e_struct* b, const fpv& sb) {
  const fpe_struct* words[8] = {&a[1].m_b, &a[1].m_a, &a[2].m_b, &a[2].m_a};
  const fpe_struct* upper[4] = {&a[0].m_b, &a[0].m_a, nullptr, nullptr};
  if (b) upper[0] = &b[1].m_b, upper[1] = &b[1].m_a, upper[2] = &b[2].m_b, upper[3] = &b[2].m_a;
  for (int j = 0; j < 4; j++) words[4 + j] = upper[j];
  const fpv v = fpv_mul(fpv_load(words, false), fpv_blend(0xf0, sa, sb));
  const fp2v c = {fpv_permute(v, _mm512_setr_epi64(0, 0, 2, 2, 4, 4, 6, 6)),
                  fpv_permute(v, _mm512_setr_epi64(1, 1, 3, 3, 5, 5, 7, 7))};
  const fp2v xi = fp2v_mul_xi<2>(c);
  return karatsuba_form({fpv_blend(0xaa, c.re, xi.re), fpv_blend(0xaa, c.im, xi.im)});
}

// f (c0 + a1 w + a2 w^3): lane m of the product is
//   f_m c0 + f_(m-1) a1 + f_(m-3) a2,
// the indices taken mod 6 and the terms that pass w^6 multiplied by xi
// (a1 in lane 0, a2 in lanes 0..2). Term 1 is f shifted by one lane times
// (xi a1, a1, a1, a1, a1, a1), term 2 f shifted by three times
// (xi a2, xi a2, xi a2, a2, a2, a2), the factors from lanes 4 s + ... of the
// table. A prepared line has c0 = 1: f is added after the reduction.
// With f below 2p and the factors below 2p (8p for the multiples of xi),
// the two terms of lane 0 (both by xi) add below 2 16 p^2 to rr and to ii:
// prepared, re = rr - ii + 32 p^2 reduces hardly above p, plus f below 4p,
// then below 2p (below_2p); general, the term f_m c0 adds below 3 p^2 more.
// Prepared 6 products, general 9; 2 reductions.
fp12v mul_line(const fp12v& f, const fp2k& factors, int slot, bool prepared) {
  const fp2k x = karatsuba_form(f);
  const __m512i base = fpv_splat(4 * slot);
  product_sums s{};
  add_product(s, gather(x, _mm512_setr_epi64(5, 0, 1, 2, 3, 4, 6, 6)),
              gather(factors, _mm512_add_epi64(base, _mm512_setr_epi64(lane_xi_a1, lane_a1, lane_a1, lane_a1,
                                                                       lane_a1, lane_a1, 0, 0))));
  add_product(s, gather(x, _mm512_setr_epi64(3, 4, 5, 0, 1, 2, 6, 6)),
              gather(factors, _mm512_add_epi64(base, _mm512_setr_epi64(lane_xi_a2, lane_xi_a2, lane_xi_a2, lane_a2,
                                                                       lane_a2, lane_a2, 0, 0))));
  if (prepared) {
    const fp2v r = reduce<32>(s);
    return {below_2p(fpv_add(r.re, f.re)), below_2p(fpv_add(r.im, f.im))};
  }
  add_product(s, x, gather(factors, fpv_splat(lane_c0)));
  return reduce<36>(s);
}

// The line itself as an element, c0 + a1 w + a2 w^3: the first step of the
// loop squares 1.
fp12v line_element(const fp2k& factors) {
  const __m512i index = _mm512_setr_epi64(lane_c0, lane_a1, 0, lane_a2, 0, 0, 0, 0);
  const __mmask8 zero = 1 << 2 | 1 << 4 | 1 << 5 | 0xc0;
  return {fpv_blend(zero, fpv_permute(factors.re, index), fpv_zero()),
          fpv_blend(zero, fpv_permute(factors.im, index), fpv_zero())};
}

// The accumulator of detail::miller_loop in the vector form. Two pairs'
// prepared lines of one step, the ones multiplied one after the other, get
// their factors together (line_factors), the second kept for the next call.
struct vector_loop {
  const optate_prepared_struct* const* lines;
  std::size_t pairs;
  std::vector<fpv> scale;
  fpv c0_scale = line_scale(nullptr);
  fp12v f{};
  fp2k next{};
  int next_step = -1;
  std::size_t next_pair = 0;

  void start() { f = line_element(line_factors(lines[0]->line[0], scale[0], nullptr, c0_scale)); }
  void multiply(int step, std::size_t pair) {
    if (step == next_step && pair == next_pair) {
      f = mul_line(f, next, 1, true);
      next_step = -1;
      return;
    }
    const fp2e_struct* line = lines[pair]->line[step];
    const bool prepared = fp2e_isone(&line[0]);
    const fp2e_struct* second = pair + 1 < pairs ? lines[pair + 1]->line[step] : nullptr;
    if (prepared && second && fp2e_isone(&second[0])) {
      next = line_factors(line, scale[pair], second, scale[pair + 1]);
      next_step = step;
      next_pair = pair + 1;
      f = mul_line(f, next, 0, true);
    } else {
      f = mul_line(f, line_factors(line, scale[pair], nullptr, c0_scale), 0, prepared);
    }
  }
  void square() { f = detail::square(f); }
};

}  // namespace

// The squaring is a sum of products of two coefficients of op, so it runs on
// them as stored, x 2^256, with no conversion in: the result comes out as
// x^2 2^(512 - 312) = x^2 2^200, and the product by 2^368 mod p on the way
// out takes it to x^2 2^256.
void fp12e_square_ifma(fp12e_t rop, const fp12e_t op) {
  fp12v_store_product(rop, square(fp12v_load_words(op)));
}

void mul_line_ifma(fp12e_t rop, const fp12e_t f, const fp2e_struct line[3], const line_point& at) {
  const fp2k factors = line_factors(line, line_scale(&at), nullptr, line_scale(nullptr));
  fp12v_store(rop, mul_line(fp12v_load(f), factors, 0, fp2e_isone(&line[0])));
}

void optate_multi_ifma(fp12e_t rop, const optate_prepared_struct* const Q[], const line_point P[], std::size_t pairs) {
  vector_loop loop{Q, pairs, {}};
  loop.scale.reserve(pairs);
  for (std::size_t j = 0; j < pairs; ++j) loop.scale.push_back(line_scale(&P[j]));
  miller_loop(loop, pairs);
  fp12v_final_exponentiation(rop, loop.f);
}

}  // namespace kavori::detail
