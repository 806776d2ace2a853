#include "kavori/kit/fp12.hpp"

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"
#include "detail/ifma.hpp"
#include "detail/optate_ifma.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

// x = a Z + b with a = m_a, b = m_b and Z^2 = Y. Written over F_p2 with
// w = Z (so w^6 = xi, Y = w^2), x = f0 + f1 w + ... + f5 w^5, where f_k is the
// coefficient of Y^(k/2) in b for even k and in a for odd k. Every routine
// reads all of its operands before it writes rop, so rop may alias any of them.

namespace {

// The coefficient f_k of w^k.
template <class E>
auto& coefficient(E& x, int k) {
  auto& half = k & 1 ? x.m_a : x.m_b;
  return k < 2 ? half.m_c : k < 4 ? half.m_b : half.m_a;
}

// Frobenius maps x -> x^q for q = p, p^2, p^3: x^q = sum f_k^q (w^k)^q and
// (w^k)^q = xi^(k(q-1)/6) w^k, as w^6 = xi. gamma[k-1] = xi^(k(q-1)/6) for
// k = 1..5, in Montgomery form.
struct frobenius_table {
  bool conjugate;  // f^q is the conjugate of f in F_p2 for odd powers of p
  bool in_fp;      // every gamma lies in F_p (its coefficient of i is 0)
  fp2e_struct gamma[5];
};

// q = p: xi^((p-1)/6), xi^((p-1)/3), xi^((p-1)/2), xi^((2p-2)/3) and
// xi^(5(p-1)/6) = xi^((p-1)/6) xi^((2p-2)/3).
constexpr frobenius_table frobenius_p = {
    true,
    false,
    {bn_xi_p_minus_1_over_6, bn_xi_p_minus_1_over_3, bn_xi_p_minus_1_over_2, bn_xi_2p_minus_2_over_3,
     {{{0xe2c023050dcfc5a1ULL, 0x8a6499cb8ad34b1aULL, 0x0a6877ec313e9134ULL, 0x8f2bb3af6e8fc223ULL}},
      {{0x6d2172b89027089cULL, 0x262c0ececead6206ULL, 0x9e0fbb045c9fe1baULL, 0x185f6ecc4c76fc78ULL}}}}};

// q = p^2, all in F_p: xi^((p^2-1)/6), xi^((p^2-1)/3), xi^((p^2-1)/2) = -1
// (xi is not a square in F_p2), xi^((2p^2-2)/3) and
// xi^(5(p^2-1)/6) = -xi^((p^2-1)/3).
constexpr frobenius_table frobenius_p2 = {
    false,
    true,
    {{{}, bn_xi_p2_minus_1_over_6},
     {{}, bn_xi_p2_minus_1_over_3},
     {{}, {{0x30b958d8bc112cceULL, 0xdcb711a2416b6b3cULL, 0x54dfd970c309b843ULL, 0x1f6a03c695470ff3ULL}}},
     {{}, bn_xi_2p2_minus_2_over_3},
     {{}, {{0x0588dd767c5af0eaULL, 0x0b6ee78ae961fae3ULL, 0x9dcbce7783b7e4d1ULL, 0x3aa1cadd470ba7adULL}}}}};

// q = p^3: p^3 - 1 = p (p^2 - 1) + (p - 1) and the p^2 constants lie in F_p,
// so xi^(k(p^3-1)/6) = xi^(k(p^2-1)/6) xi^(k(p-1)/6), the products of the two
// tables above.
constexpr frobenius_table frobenius_p3 = {
    true,
    false,
    {{{{0xd5dfc31b012e9243ULL, 0x6ad6879a484e8ad1ULL, 0x9ae6e0c0fe870949ULL, 0x0faaea44bc77896eULL}},
      {{0x481e94b5612d8865ULL, 0x9779de2e6938500aULL, 0xf3dd6dcdb319aec5ULL, 0x828d8c56b9daf311ULL}}},
     {{{0x29d39b1b302c69dbULL, 0xa6fa44592026ec3bULL, 0x6a4b3582563a0d8eULL, 0x5182b0d60b736bbdULL}},
      {{0x26926dde75d4181dULL, 0xcb7bebbc16ede4c2ULL, 0xb37053f3a25e87aaULL, 0x501504f20a77fb22ULL}}},
     {{{0xfe823b3927b4a847ULL, 0x6fb0958159c85584ULL, 0xe5b5b28ebb77ff04ULL, 0x1a8ceed18dd9a87fULL}},
      {{0xff80be6862918d6dULL, 0xcfe5872b1ded71d6ULL, 0x4c91e62f93d2aa56ULL, 0x08d9a4f0849de2d5ULL}}},
     {{{0x87f989122937c0b1ULL, 0xe4197d300cdb42bfULL, 0x1ccd1d92f5a09d90ULL, 0x74ac72959b2e1fe3ULL}},
      {{0x3dd583b7542a5842ULL, 0x3b127bbe05981a64ULL, 0x0b76526661a9c3a0ULL, 0x2be69a3b76d509dcULL}}},
     {{{0xcca049f0af3d2449ULL, 0x510354aa057e566eULL, 0x63aa63cc1013183dULL, 0x21620edce86e62ffULL}},
      {{0x63dd00345701d253ULL, 0xe4f376ff31a8ed33ULL, 0x9992e4ac7e7581e9ULL, 0x4d681e8e35f6665fULL}}}}};

// 5 F_p2 multiplications (and 6 conjugations for odd powers of p); for
// q = p^2, 10 F_p multiplications, the constants being in F_p.
void frobenius(fp12e_t rop, const fp12e_t op, const frobenius_table& table) {
  for (int k = 0; k < 6; k++) {
    fp2e_t f;
    if (table.conjugate)
      fp2e_conjugate(f, &coefficient(*op, k));
    else
      fp2e_set(f, &coefficient(*op, k));
    if (k == 0)
      fp2e_set(&coefficient(*rop, k), f);
    else if (table.in_fp)
      fp2e_mul_fpe(&coefficient(*rop, k), f, &table.gamma[k - 1].m_b);
    else
      fp2e_mul(&coefficient(*rop, k), f, &table.gamma[k - 1]);
  }
}

// Squaring in F_p4 = F_p2[s]/(s^2 - xi):
//   (x + y s)^2 = (x^2 + xi y^2) + ((x + y)^2 - x^2 - y^2) s,
// on reduced F_p2 squares, each from two Montgomery products with their
// reduction interleaved: 6 F_p multiplications, 9 F_p2 additions and
// subtractions.
void fp4e_square(fp2e_t re, fp2e_t im, const fp2e_t x, const fp2e_t y) {
  fp2e_t xx, yy, s;
  fp2e_square(xx, x);
  fp2e_square(yy, y);
  fp2e_add(s, x, y);
  fp2e_square(im, s);
  fp2e_sub(im, im, xx);
  fp2e_sub(im, im, yy);
  fp2e_mulxi(yy, yy);
  fp2e_add(re, xx, yy);
}

#if defined(__x86_64__)
// rop = 3a - 2b if subtract, else 3a + 2b, as a + 2 (a -+ b): three
// reduced additions or subtractions in one asm block, the intermediate
// values in registers.
template <bool subtract>
void triple_and_double(fpe_t rop, const fpe_t a, const fpe_t b) {
  uint64_t d0 = a->v[0], d1 = a->v[1], d2 = a->v[2], d3 = a->v[3], t0, t1, t2, t3, top;
  if constexpr (subtract)
    __asm__(KAVORI_FP_SUB_ASM("%[b0]", "%[b1]", "%[b2]", "%[b3]")
            KAVORI_FP_ADD_ASM("%[d0]", "%[d1]", "%[d2]", "%[d3]")
            KAVORI_FP_ADD_ASM("%[a0]", "%[a1]", "%[a2]", "%[a3]") KAVORI_FP_ASM_OPERANDS(a, b));
  else
    __asm__(KAVORI_FP_ADD_ASM("%[b0]", "%[b1]", "%[b2]", "%[b3]")
            KAVORI_FP_ADD_ASM("%[d0]", "%[d1]", "%[d2]", "%[d3]")
            KAVORI_FP_ADD_ASM("%[a0]", "%[a1]", "%[a2]", "%[a3]") KAVORI_FP_ASM_OPERANDS(a, b));
  rop->v[0] = d0;
  rop->v[1] = d1;
  rop->v[2] = d2;
  rop->v[3] = d3;
}
#else
// rop = 3a - 2b if subtract, else 3a + 2b, as a + 2 (a -+ b).
template <bool subtract>
void triple_and_double(fpe_t rop, const fpe_t a, const fpe_t b) {
  fpe_t t;
  if constexpr (subtract)
    fpe_sub(t, a, b);
  else
    fpe_add(t, a, b);
  fpe_double(t, t);
  fpe_add(rop, t, a);
}
#endif

template <bool subtract>
void triple_and_double(fp2e_t rop, const fp2e_t a, const fp2e_t b) {
  triple_and_double<subtract>(&rop->m_a, &a->m_a, &b->m_a);
  triple_and_double<subtract>(&rop->m_b, &a->m_b, &b->m_b);
}

// Odd or zero digits d_i with k = sum d_i 2^i, most significant digit nonzero;
// returns their number (at most 257). Sliding windows: a digit is the value of
// the next `width` bits, so |d_i| < 2^width; signed, it is taken in
// (-2^(width-1), 2^(width-1)) (width-NAF), so |d_i| < 2^(width-1).
int recode(signed char digits[257], const scalar_t k, int width, bool is_signed) {
  uint64_t w[5] = {k[0], k[1], k[2], k[3], 0};
  int len = 0;
  while (w[0] | w[1] | w[2] | w[3] | w[4]) {
    int d = 0;
    if (w[0] & 1) {
      d = (int)(w[0] & ((1u << width) - 1));
      if (is_signed && d >= 1 << (width - 1)) d -= 1 << width;
      if (d > 0) {
        w[0] -= (uint64_t)d;  // the low bits of w[0] are d: no borrow
      } else {
        uint64_t carry = (uint64_t)-d;
        for (int i = 0; i < 5 && carry; i++) {
          w[i] += carry;
          carry = w[i] < carry;
        }
      }
    }
    digits[len++] = (signed char)d;
    for (int i = 0; i < 4; i++) w[i] = (w[i] >> 1) | (w[i + 1] << 63);
    w[4] >>= 1;
  }
  return len;
}

// op^k left to right over the recoded digits of k (len > 0), with
// table[j] = op^(2j + 1) for the odd |d_i| that occur; a negative digit takes
// the inverse, the conjugate (only in the cyclotomic subgroup).
void pow_digits(fp12e_t rop, const fp12e_struct table[], const signed char digits[], int len, bool cyclotomic) {
  void (*square)(fp12e_t, const fp12e_t) = cyclotomic ? fp12e_cyclotomic_square : fp12e_square;
  fp12e_t factor, r;
  fp12e_set(r, &table[digits[len - 1] >> 1]);
  for (int i = len - 2; i >= 0; i--) {
    square(r, r);
    int d = digits[i];
    if (d > 0) {
      fp12e_mul(r, r, &table[d >> 1]);
    } else if (d < 0) {
      fp12e_conjugate(factor, &table[-d >> 1]);
      fp12e_mul(r, r, factor);
    }
  }
  fp12e_set(rop, r);
}

// op^k with a table of the odd powers op, op^3, ..., op^15. In the cyclotomic
// subgroup, squaring is Granger-Scott and a negative digit costs only a
// conjugation, so the digits are width-5 NAF (|d| <= 15, density about 1/6);
// elsewhere they are unsigned width-4 windows (d <= 15, density about 1/5).
// Table: 1 squaring and 7 multiplications.
void window_pow(fp12e_t rop, const fp12e_t op, const scalar_t k, bool cyclotomic) {
  signed char digits[257];
  int len = recode(digits, k, cyclotomic ? 5 : 4, cyclotomic);
  if (len == 0) {
    fp12e_setone(rop);
    return;
  }
  fp12e_t table[8], op2;
  fp12e_set(table[0], op);
  (cyclotomic ? fp12e_cyclotomic_square : fp12e_square)(op2, op);
  for (int j = 1; j < 8; j++) fp12e_mul(table[j], table[j - 1], op2);
  pow_digits(rop, table[0], digits, len, cyclotomic);
}

// The steps of fp12e_cyclotomic_pow_u after its start at op^37: square
// `squarings` times, then multiply by entry `factor` of the table
// {op, op^33, op^37, op^69}, or by the inverse of entry ~factor if negative.
struct pow_u_step {
  int squarings;
  int factor;
};
constexpr int pow_u_table[4] = {1, 33, 37, 69};
constexpr pow_u_step pow_u_chain[9] = {{2, 1}, {9, ~2}, {8, ~3}, {6, ~2}, {9, ~2}, {4, ~2}, {9, 1}, {2, ~0}, {8, 0}};

// The chain computes exactly u.
constexpr bool pow_u_chain_is_u() {
  uint64_t e = pow_u_table[2];
  for (const pow_u_step& step : pow_u_chain) {
    e <<= step.squarings;
    if (step.factor < 0)
      e -= pow_u_table[~step.factor];
    else
      e += pow_u_table[step.factor];
  }
  return e == bn_u;
}
static_assert(pow_u_chain_is_u());

// GT written multiplicatively, for detail::mul_vartime: the square is
// Granger-Scott's, the inverse the conjugate, and the endomorphism the p-power
// Frobenius, which on GT is x -> x^(6u^2) as p = n + 6u^2.
struct gt_group {
  using elem = fp12e_struct;
  static constexpr auto set = fp12e_set, twice = fp12e_cyclotomic_square, neg = fp12e_conjugate,
                        endo = fp12e_frobenius_p;
  static constexpr auto sum = fp12e_mul;
  static constexpr auto setneutral = fp12e_setone;
  static constexpr auto isneutral = fp12e_isone;
  template <int max_count>
  static void normalize(elem*, int) {}
};

// Window width for four parts of 66 bits.
constexpr int gt_width = 4;

}  // namespace

void fp12e_setzero(fp12e_t rop) { *rop = fp12e_struct{}; }

void fp12e_setone(fp12e_t rop) {
  fp6e_setzero(&rop->m_a);
  fp6e_setone(&rop->m_b);
}

void fp12e_set(fp12e_t rop, const fp12e_t op) { *rop = *op; }

int fp12e_iszero(const fp12e_t op) { return fp6e_iszero(&op->m_a) & fp6e_iszero(&op->m_b); }

int fp12e_isone(const fp12e_t op) { return fp6e_iszero(&op->m_a) & fp6e_isone(&op->m_b); }

int fp12e_iseq(const fp12e_t a, const fp12e_t b) { return fp6e_iseq(&a->m_a, &b->m_a) & fp6e_iseq(&a->m_b, &b->m_b); }

// Karatsuba: (a Z + b)(c Z + d) = ((a + b)(c + d) - ac - bd) Z + (bd + ac Y),
// with the F_p6 products unreduced (each coefficient below 26 p^2, so the
// combinations stay below 130 p^2 < 2^518) and each of the 12 output
// coefficients reduced once. 3 lazy F_p6 multiplications (54 wide F_p
// products), 12 reductions.
void fp12e_mul(fp12e_t rop, const fp12e_t x, const fp12e_t y) {
  fp6wide_t ac, bd, s;
  fp6e_t sx, sy;
  fp6wide_mul(ac, &x->m_a, &y->m_a);
  fp6wide_mul(bd, &x->m_b, &y->m_b);
  fp6e_add(sx, &x->m_a, &x->m_b);
  fp6e_add(sy, &y->m_a, &y->m_b);
  fp6wide_mul(s, sx, sy);
  fp12e_karatsuba_reduce(rop, s, bd, ac);
}

void fp12e_karatsuba_reduce(fp12e_t rop, fp6wide_t sum, fp6wide_t low, fp6wide_t high) {
  fp6wide_sub(sum, sum, low);
  fp6wide_sub(sum, sum, high);
  fp6wide_multau(high, high);
  fp6wide_add(low, low, high);
  fp6wide_reduce(&rop->m_a, sum);
  fp6wide_reduce(&rop->m_b, low);
}

// Complex squaring: (a Z + b)^2 = 2ab Z + (b^2 + a^2 Y), and with t = ab,
// b^2 + a^2 Y = (a + b)(a Y + b) - t - t Y. The two F_p6 products stay
// unreduced as in fp12e_mul (each coefficient below 26 p^2, so the
// combinations stay below 156 p^2 < 2^519) and each of the 12 output
// coefficients is reduced once: 36 wide F_p products, 12 reductions.
void fp12e_square(fp12e_t rop, const fp12e_t op) {
#if defined(KAVORI_KIT_IFMA)
  if (detail::ifma_runs()) return detail::fp12e_square_ifma(rop, op);
#endif
  fp6wide_t t, s, tY;
  fp6e_t sum, shifted;
  fp6wide_mul(t, &op->m_a, &op->m_b);
  fp6e_add(sum, &op->m_a, &op->m_b);
  fp6e_multau(shifted, &op->m_a);
  fp6e_add(shifted, shifted, &op->m_b);
  fp6wide_mul(s, sum, shifted);
  fp6wide_sub(s, s, t);
  fp6wide_multau(tY, t);
  fp6wide_sub(s, s, tY);
  fp6wide_add(t, t, t);
  fp6wide_reduce(&rop->m_b, s);
  fp6wide_reduce(&rop->m_a, t);
}

// (a Z + b)^-1 = (b - a Z) / (b^2 - a^2 Y), the denominator in F_p6.
// 0 gives the denominator 0, whose inverse is 0.
void fp12e_invert(fp12e_t rop, const fp12e_t op) {
  fp6e_t d, t;
  fp6e_square(d, &op->m_b);
  fp6e_square(t, &op->m_a);
  fp6e_multau(t, t);
  fp6e_sub(d, d, t);
  fp6e_invert(d, d);
  fp6e_mul(t, &op->m_a, d);
  fp6e_mul(&rop->m_b, &op->m_b, d);
  fp6e_neg(&rop->m_a, t);
}

// Z^(p^6) = Z xi^((p^6-1)/6) = -Z, and F_p6 is fixed by p^6.
void fp12e_conjugate(fp12e_t rop, const fp12e_t op) {
  fp6e_neg(&rop->m_a, &op->m_a);
  fp6e_set(&rop->m_b, &op->m_b);
}

void fp12e_frobenius_p(fp12e_t rop, const fp12e_t op) { frobenius(rop, op, frobenius_p); }

void fp12e_frobenius_p2(fp12e_t rop, const fp12e_t op) { frobenius(rop, op, frobenius_p2); }

void fp12e_frobenius_p3(fp12e_t rop, const fp12e_t op) { frobenius(rop, op, frobenius_p3); }

void fp12e_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k) { window_pow(rop, op, k, false); }

// Granger-Scott, "Faster squaring in the cyclotomic subgroup of sixth degree
// extensions" (PKC 2010, eprint 2009/565, Section 3.1). Over F_p4 =
// F_p2[s]/(s^2 - xi) with s = w^3, x = A0 + A1 w + A2 w^2 where
// A_j = f_j + f_(j+3) s, and w^3 = s. For x^(p^6 + 1) = 1 (p^6 maps s to -s and
// w to -w),
//   x^2 = (3 A0^2 - 2 conj A0) + (3 s A2^2 + 2 conj A1) w + (3 A1^2 - 2 conj A2) w^2,
// conj(f + g s) = f - g s. 9 F_p2 squarings (18 F_p multiplications), 4
// multiplications by xi. The reduced squares, whose reduction runs
// interleaved with the product, were 5 % faster here than lazy reduction
// (unreduced squares and one reduction for each of the 12 output
// coefficients, whose sums then need double-width additions with their
// conditional subtractions), in one run against it.
void fp12e_cyclotomic_square(fp12e_t rop, const fp12e_t op) {
  fp2e_t re0, im0, re1, im1, re2, im2, s_im2;
  fp4e_square(re0, im0, &coefficient(*op, 0), &coefficient(*op, 3));
  fp4e_square(re1, im1, &coefficient(*op, 1), &coefficient(*op, 4));
  fp4e_square(re2, im2, &coefficient(*op, 2), &coefficient(*op, 5));
  fp2e_mulxi(s_im2, im2);
  // Each output coefficient k reads only f_k of op.
  triple_and_double<true>(&coefficient(*rop, 0), re0, &coefficient(*op, 0));
  triple_and_double<false>(&coefficient(*rop, 3), im0, &coefficient(*op, 3));
  triple_and_double<false>(&coefficient(*rop, 1), s_im2, &coefficient(*op, 1));
  triple_and_double<true>(&coefficient(*rop, 4), re2, &coefficient(*op, 4));
  triple_and_double<true>(&coefficient(*rop, 2), re1, &coefficient(*op, 2));
  triple_and_double<false>(&coefficient(*rop, 5), im1, &coefficient(*op, 5));
}

void fp12e_cyclotomic_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k) { window_pow(rop, op, k, true); }

// k = sum_j k_j p^j (mod n) with four parts of 66 bits, so op^k =
// prod_j (op^(p^j))^(k_j): one chain of 66 squarings for all four parts.
void fp12e_gt_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k) {
  signed_scalar parts[4];
  scalar_split(parts, k, detail::frobenius_lattice);
  detail::mul_vartime<gt_group>(rop, op, parts, 4, gt_width);
}

// op^u by a fixed addition chain, found by search over windowed signed-digit
// chains for this u: the table op, op^33, op^37, op^69 (op^32 by 5
// squarings, then op^33 = op^32 op, op^37 = op^33 op^4, op^69 = op^37 op^32),
// then from op^37 the steps below, each some squarings and one
// multiplication by a table entry or its inverse (the conjugate). 62
// squarings (the least for a 63-bit exponent) and 12 multiplications, against
// 63 and 14 for the width-5 NAF.
void fp12e_cyclotomic_pow_u(fp12e_t rop, const fp12e_t op) {
  fp12e_t op4, op32, table[4], inverse[4], r;
  fp12e_cyclotomic_square(op4, op);
  fp12e_cyclotomic_square(op4, op4);
  fp12e_cyclotomic_square(op32, op4);
  for (int i = 0; i < 2; i++) fp12e_cyclotomic_square(op32, op32);
  fp12e_set(table[0], op);
  fp12e_mul(table[1], op32, op);
  fp12e_mul(table[2], table[1], op4);
  fp12e_mul(table[3], table[2], op32);
  for (int i = 0; i < 4; i++) fp12e_conjugate(inverse[i], table[i]);
  fp12e_set(r, table[2]);
  for (const pow_u_step& step : pow_u_chain) {
    for (int i = 0; i < step.squarings; i++) fp12e_cyclotomic_square(r, r);
    fp12e_mul(r, r, step.factor < 0 ? inverse[~step.factor] : table[step.factor]);
  }
  fp12e_set(rop, r);
}

KAVORI_KIT_END

}  // namespace kavori
