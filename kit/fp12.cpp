#include "kavori/kit/fp12.hpp"

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"
#include "detail/fp12_tables.hpp"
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

// 5 F_p2 multiplications (and 6 conjugations for odd powers of p); for
// q = p^2, 10 F_p multiplications, the constants being in F_p.
void frobenius(fp12e_t rop, const fp12e_t op, const detail::frobenius_table& table) {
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
#if defined(KAVORI_KIT_IFMA)
  if (detail::ifma_runs()) return detail::ifma_fp12_mul(rop, x, y);
#endif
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

void fp12e_frobenius_p(fp12e_t rop, const fp12e_t op) { frobenius(rop, op, detail::frobenius_p); }

void fp12e_frobenius_p2(fp12e_t rop, const fp12e_t op) { frobenius(rop, op, detail::frobenius_p2); }

void fp12e_frobenius_p3(fp12e_t rop, const fp12e_t op) { frobenius(rop, op, detail::frobenius_p3); }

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
#if defined(KAVORI_KIT_IFMA)
  if (detail::ifma_runs()) return detail::ifma_fp12_cyclotomic_square(rop, op);
#endif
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

void fp12e_cyclotomic_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k) {
#if defined(KAVORI_KIT_IFMA)
  if (detail::ifma_runs()) return detail::ifma_fp12_cyclotomic_pow_vartime(rop, op, k);
#endif
  window_pow(rop, op, k, true);
}

// k = sum_j k_j p^j (mod n) with four parts of 66 bits, so op^k =
// prod_j (op^(p^j))^(k_j): one chain of 66 squarings for all four parts.
void fp12e_gt_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k) {
#if defined(KAVORI_KIT_IFMA)
  if (detail::ifma_runs()) return detail::ifma_fp12_gt_pow_vartime(rop, op, k);
#endif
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
#if defined(KAVORI_KIT_IFMA)
  if (detail::ifma_runs()) return detail::ifma_fp12_cyclotomic_pow_u(rop, op);
#endif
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
  for (const detail::pow_u_step& step : detail::pow_u_chain) {
    for (int i = 0; i < step.squarings; i++) fp12e_cyclotomic_square(r, r);
    fp12e_mul(r, r, step.factor < 0 ? inverse[~step.factor] : table[step.factor]);
  }
  fp12e_set(rop, r);
}

KAVORI_KIT_END

}  // namespace kavori
