// GT arithmetic in the AVX-512 IFMA form (kit/detail/fp12v.hpp): the
// cyclotomic squaring, conjugation, the Frobenius maps, the exponentiation by
// u and the hard part of the final exponentiation, and the kit's entry points
// to them (kit/detail/ifma.hpp), which convert in once and out once.
// Values, bounds and the lane layout are those of fp12v.hpp; every element
// here has coefficients below 2p.
#include "kavori/kit/multiscalar.hpp"

#include "detail/fp12_tables.hpp"
#include "detail/fp12v.hpp"
#include "detail/ifma.hpp"

namespace kavori::detail {

namespace {

KAVORI_FPV_INLINE __m512i lanes(long long l0, long long l1, long long l2, long long l3, long long l4,
                                long long l5) {
  return _mm512_setr_epi64(l0, l1, l2, l3, l4, l5, 0, 0);
}

// Odd lanes: f_1, f_3, f_5, the coefficients of a in a Z + b.
constexpr __mmask8 odd_lanes = 0x2a;

KAVORI_FPV_INLINE fp2v permute(const fp2v& a, __m512i index) {
  return {fpv_permute(a.re, index), fpv_permute(a.im, index)};
}

KAVORI_FPV_INLINE fp2v blend(__mmask8 mask, const fp2v& a, const fp2v& b) {
  return {fpv_blend(mask, a.re, b.re), fpv_blend(mask, a.im, b.im)};
}

// 2p (1 + i) - a, for a below 2p.
KAVORI_FPV_INLINE fp2v neg(const fp2v& a) { return {fpv_neg<2>(a.re), fpv_neg<2>(a.im)}; }

// The factors of a Frobenius map in the vector form: lane k holds
// xi^(k(q-1)/6) (lane 0: 1), converted once.
struct frobenius_factors {
  bool conjugate, in_fp;
  fp2v gamma;
};

frobenius_factors load_factors(const frobenius_table& table) {
  fp2e_struct one = {};
  for (int i = 0; i < 4; i++) one.m_b.v[i] = r1[i];
  const fp2e_struct* gamma[8] = {&one,           &table.gamma[0], &table.gamma[1], &table.gamma[2],
                                 &table.gamma[3], &table.gamma[4], nullptr,         nullptr};
  return {table.conjugate, table.in_fp, fp2v_load(gamma)};
}

// sum f_k^q gamma_k w^k: the conjugate in F_p2 for odd powers of p, then one
// lane-wise product (by an element of F_p for q = p^2).
fp12v frobenius(const fp12v& x, const frobenius_factors& factors) {
  const fp12v y = factors.conjugate ? fp2v_conjugate<2>(x) : x;
  if (factors.in_fp) return {fpv_mul(y.re, factors.gamma.re), fpv_mul(y.im, factors.gamma.re)};
  return fp2v_mul(y, factors.gamma);
}

fp12v fp12v_one() {
  fp12e_struct one;
  fp12e_setone(&one);
  return fp12v_load(&one);
}

// GT in the vector form, for mul_vartime (kavori/kit/multiscalar.hpp), as
// the scalar gt_group of kit/fp12.cpp: Granger-Scott squaring, the
// conjugate for the inverse, the p-power Frobenius for the endomorphism.
// Elements are compared through their fully reduced coefficients.
struct gt_vector_group {
  using elem = fp12v;
  static void set(elem* rop, const elem* op) { *rop = *op; }
  static void twice(elem* rop, const elem* op) { *rop = fp12v_cyclotomic_square(*op); }
  static void sum(elem* rop, const elem* a, const elem* b) { *rop = fp12v_mul(*a, *b); }
  static void neg(elem* rop, const elem* op) { *rop = fp12v_conjugate(*op); }
  static void endo(elem* rop, const elem* op) { *rop = fp12v_frobenius_p(*op); }
  static void setneutral(elem* rop) {
    static const fp12v one = fp12v_one();
    *rop = one;
  }
  static int isneutral(const elem* op) {
    static const fp12v one = fp12v_one();
    __mmask8 differ = 0;
    for (int i = 0; i < 5; i++) {
      differ |= _mm512_cmpneq_epi64_mask(fpv_canonical(op->re).l[i], fpv_canonical(one.re).l[i]);
      differ |= _mm512_cmpneq_epi64_mask(fpv_canonical(op->im).l[i], fpv_canonical(one.im).l[i]);
    }
    return (differ & fp12v_lanes) == 0;
  }
  template <int max_count>
  static void normalize(elem*, int) {}
};

// Window width for four parts of 66 bits, as the scalar form's; width 5 (a
// width-5 NAF) for one part of 256 bits.
constexpr int gt_width = 4, cyclotomic_width = 5;

}  // namespace

fp12v fp12v_conjugate(const fp12v& x) { return blend(odd_lanes, x, neg(x)); }

fp12v fp12v_frobenius_p(const fp12v& x) {
  static const frobenius_factors factors = load_factors(frobenius_p);
  return frobenius(x, factors);
}

fp12v fp12v_frobenius_p2(const fp12v& x) {
  static const frobenius_factors factors = load_factors(frobenius_p2);
  return frobenius(x, factors);
}

fp12v fp12v_frobenius_p3(const fp12v& x) {
  static const frobenius_factors factors = load_factors(frobenius_p3);
  return frobenius(x, factors);
}

namespace {

// Granger-Scott (as fp12e_cyclotomic_square): with t_k = f_k^2 and
// s_j = (f_j + f_(j+3))^2,
//   c_0 = 3 (t_0 + xi t_3) - 2 f_0    c_3 = 3 (s_0 - t_0 - t_3) + 2 f_3
//   c_2 = 3 (t_1 + xi t_4) - 2 f_2    c_5 = 3 (s_1 - t_1 - t_4) + 2 f_5
//   c_4 = 3 (t_2 + xi t_5) - 2 f_4    c_1 = 3 xi (s_2 - t_2 - t_5) + 2 f_1
// The nine F_p2 squares (a + b i)^2 = (a + b)(a - b) + 2ab i, each with the
// factor 3 in one operand, are 18 F_p products in three batches: the real
// and the imaginary parts of t_0 .. t_5, s_0, s_1 in lanes 0..7, then those
// of s_2 in lanes 0 and 1. The sums and differences then run on reduced
// values, and one partial reduction ends them.
//
// Bounds (f below 2p): s = f_j + f_(j+3) below 4p; the operands a + b below
// 8p, 3 (a - b + 4p) below 24p, 3a below 12p, 2b below 8p; the squares below
// 1.0001 p; t + xi t' below p + (3p + 2p) + ... < 6.1 p, s - t - t' below
// 5.1 p, its product by xi (with 6p added) below 21.1 p; plus 2f or 2 (2p -
// f), below 25.1 p < 2^260; the partial reduction takes it below 2p.
//
// `linear` is x in the form of the squares (x itself, or for x in the words'
// form x 2^256 the shift of x to 2^200, fpv_shift_down).
fp12v cyclotomic_square(const fp12v& x, const fp12v& linear) {
  const fp2v shifted = permute(x, lanes(3, 4, 5, 0, 0, 0));
  const fp2v s = fp2v_add(x, shifted);  // lanes 0..2: f_j + f_(j+3)
  const __m512i with_s = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 8, 9);
  const fp2v e = {fpv_permute2(x.re, with_s, s.re), fpv_permute2(x.im, with_s, s.im)};
  // Lane 0: the real part of s_2's square, lane 1 its imaginary part.
  const __m512i s2 = _mm512_setr_epi64(2, 10, 0, 0, 0, 0, 0, 0);
  const fpv left_e = fpv_add(e.re, e.im), right_e = fpv_triple(fpv_sub<4>(e.re, e.im));
  const fpv left_s = fpv_add(s.re, s.im), right_s = fpv_triple(fpv_sub<4>(s.re, s.im));
  const fpv square_re = fpv_mul(left_e, right_e);
  const fpv square_im = fpv_mul(fpv_triple(e.re), fpv_double(e.im));
  const fpv square_s2 = fpv_mul(fpv_permute2(left_s, s2, fpv_triple(s.re)), fpv_permute2(right_s, s2, fpv_double(s.im)));

  // x1: t_0, s_2, t_1, s_0, t_2, s_1; x2: t_3, t_2, t_4, t_0, t_5, t_1;
  // x3: -, t_5, -, t_3, -, t_4.
  const fp2v x1 = {fpv_permute2(square_re, lanes(0, 8, 1, 6, 2, 7), square_s2),
                   fpv_permute2(square_im, lanes(0, 9, 1, 6, 2, 7), square_s2)};
  const fp2v squares = {square_re, square_im};
  const fp2v x2 = permute(squares, lanes(3, 2, 4, 0, 5, 1));
  const fp2v x3 = permute(squares, lanes(0, 5, 0, 3, 0, 4));
  const fp2v even = fp2v_add(x1, fp2v_mul_xi<2>(x2));
  const fp2v odd = fp2v_sub<2>(fp2v_sub<2>(x1, x2), x3);
  fp2v u = blend(odd_lanes, even, odd);
  u = blend(0x02, u, fp2v_mul_xi<6>(odd));
  const fp2v g = blend(odd_lanes, neg(linear), linear);
  const fp2v r = fp2v_add(u, fp2v_add(g, g));
  return {fpv_reduce_partial(r.re), fpv_reduce_partial(r.im)};
}

}  // namespace

fp12v fp12v_cyclotomic_square(const fp12v& x) { return cyclotomic_square(x, x); }

// As fp12e_cyclotomic_pow_u: the table op, op^33, op^37, op^69, then the
// fixed chain of squarings and multiplications (62 and 12).
fp12v fp12v_cyclotomic_pow_u(const fp12v& x) {
  fp12v table[4], inverse[4];
  const fp12v x4 = fp12v_cyclotomic_square(fp12v_cyclotomic_square(x));
  fp12v x32 = fp12v_cyclotomic_square(x4);
  for (int i = 0; i < 2; i++) x32 = fp12v_cyclotomic_square(x32);
  table[0] = x;
  table[1] = fp12v_mul(x32, x);
  table[2] = fp12v_mul(table[1], x4);
  table[3] = fp12v_mul(table[2], x32);
  for (int i = 0; i < 4; i++) inverse[i] = fp12v_conjugate(table[i]);
  fp12v r = table[2];
  for (const pow_u_step& step : pow_u_chain) {
    for (int i = 0; i < step.squarings; i++) r = fp12v_cyclotomic_square(r);
    r = fp12v_mul(r, step.factor < 0 ? inverse[~step.factor] : table[step.factor]);
  }
  return r;
}

// The hard part as in optate_final_exponentiation, step for step.
fp12v fp12v_final_exponentiation_hard(const fp12v& f) {
  const fp12v fu = fp12v_cyclotomic_pow_u(f);
  const fp12v fu2 = fp12v_cyclotomic_pow_u(fu);
  const fp12v fu3 = fp12v_cyclotomic_pow_u(fu2);
  const fp12v fp = fp12v_frobenius_p(f);
  const fp12v y0 = fp12v_mul(fp12v_frobenius_p2(fp12v_mul(f, fp)), fp);
  const fp12v y1 = fp12v_conjugate(f);
  const fp12v y2 = fp12v_frobenius_p2(fu2);
  const fp12v y3 = fp12v_conjugate(fp12v_frobenius_p(fu));
  const fp12v y4 = fp12v_conjugate(fp12v_mul(fp12v_frobenius_p(fu2), fu));
  const fp12v y5 = fp12v_conjugate(fu2);
  const fp12v y6 = fp12v_conjugate(fp12v_mul(fp12v_frobenius_p(fu3), fu3));

  fp12v t0 = fp12v_mul(fp12v_mul(fp12v_cyclotomic_square(y6), y4), y5);
  fp12v t1 = fp12v_mul(fp12v_mul(y3, y5), t0);
  t0 = fp12v_mul(t0, y2);
  t1 = fp12v_mul(fp12v_cyclotomic_square(t1), t0);
  t1 = fp12v_cyclotomic_square(t1);
  t0 = fp12v_mul(t1, y1);
  t1 = fp12v_mul(t1, y0);
  t0 = fp12v_cyclotomic_square(t0);
  return fp12v_mul(t0, t1);
}

void ifma_fp12_gt_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k) {
  signed_scalar parts[4];
  scalar_split(parts, k, frobenius_lattice);
  const fp12v x = fp12v_load(op);
  fp12v r;
  mul_vartime<gt_vector_group>(&r, &x, parts, 4, gt_width);
  fp12v_store(rop, r);
}

void ifma_fp12_cyclotomic_pow_vartime(fp12e_t rop, const fp12e_t op, const scalar_t k) {
  const signed_scalar part = {{k[0], k[1], k[2], k[3]}, 0};
  const fp12v x = fp12v_load(op);
  fp12v r;
  mul_vartime<gt_vector_group>(&r, &x, &part, 1, cyclotomic_width);
  fp12v_store(rop, r);
}

// A single product or square takes its operands in the words' form.
void ifma_fp12_mul(fp12e_t rop, const fp12e_t a, const fp12e_t b) {
  fp12v_store_product(rop, fp12v_mul(fp12v_load_words(a), fp12v_load_words(b)));
}

void ifma_fp12_cyclotomic_square(fp12e_t rop, const fp12e_t op) {
  const fp12v x = fp12v_load_words(op);
  fp12v_store_product(rop, cyclotomic_square(x, {fpv_shift_down(x.re), fpv_shift_down(x.im)}));
}

void ifma_fp12_cyclotomic_pow_u(fp12e_t rop, const fp12e_t op) {
  fp12v_store(rop, fp12v_cyclotomic_pow_u(fp12v_load(op)));
}

// The easy part f^((p^6 - 1)(p^2 + 1)) = (conj(f) / f)^(p^2 + 1) with the
// inversion in the scalar form (one conversion out and one in), then the
// hard part, all in the vector form.
void fp12v_final_exponentiation(fp12e_t rop, const fp12v& f) {
  fp12e_t stored, inverse;
  fp12v_store(stored, f);
  fp12e_invert(inverse, stored);
  const fp12v g = fp12v_mul(fp12v_conjugate(f), fp12v_load(inverse));
  fp12v_store(rop, fp12v_final_exponentiation_hard(fp12v_mul(fp12v_frobenius_p2(g), g)));
}

void ifma_final_exponentiation(fp12e_t rop, const fp12e_t op) { fp12v_final_exponentiation(rop, fp12v_load(op)); }

}  // namespace kavori::detail
