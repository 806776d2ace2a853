// F_p6 and F_p12 against a slow reference: F_p12 = F_p2[w]/(w^6 - xi) with
// w = Z, Y = w^2, on GNU MP integers and schoolbook products.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/fp12.hpp"
#include "kavori/kit/optate.hpp"

using namespace kavori;

namespace {

const mpz_class p("8fb501e34aa387f9aa6fecb86184dc21ee5b88d120b5b59e185cac6c5e089667", 16);

mpz_class from_words(const uint64_t w[4]) {
  mpz_class r;
  mpz_import(r.get_mpz_t(), 4, -1, sizeof w[0], 0, 0, w);
  return r;
}

void to_words(uint64_t w[4], const mpz_class& v) {
  w[0] = w[1] = w[2] = w[3] = 0;
  mpz_export(w, nullptr, -1, sizeof w[0], 0, 0, v.get_mpz_t());
}

// a i + b, with i^2 = -1.
struct Ref2 {
  mpz_class a = 0, b = 0;
  bool operator==(const Ref2&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ref2& x) { return out << x.a << "*i + " << x.b; }

Ref2 add(const Ref2& x, const Ref2& y) { return {(x.a + y.a) % p, (x.b + y.b) % p}; }

Ref2 mul(const Ref2& x, const Ref2& y) {
  mpz_class a = (x.a * y.b + x.b * y.a) % p, b = (x.b * y.b - x.a * y.a) % p;
  if (b < 0) b += p;
  return {a, b};
}

const Ref2 xi = {1, 3};

// sum c[k] w^k.
typedef std::array<Ref2, 6> Ref12;

Ref12 mul(const Ref12& x, const Ref12& y) {
  std::array<Ref2, 11> t;
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) t[i + j] = add(t[i + j], mul(x[i], y[j]));
  for (int k = 10; k >= 6; k--) t[k - 6] = add(t[k - 6], mul(t[k], xi));
  Ref12 r;
  for (int k = 0; k < 6; k++) r[k] = t[k];
  return r;
}

Ref12 pow(const Ref12& x, const mpz_class& k) {
  Ref12 r;
  r[0].b = 1;
  for (int i = (int)mpz_sizeinbase(k.get_mpz_t(), 2) - 1; i >= 0; i--) {
    r = mul(r, r);
    if (mpz_tstbit(k.get_mpz_t(), i)) r = mul(r, x);
  }
  return r;
}

Ref2 scale(const Ref2& x, long c) {
  mpz_class a = (x.a * c) % p, b = (x.b * c) % p;
  if (a < 0) a += p;
  if (b < 0) b += p;
  return {a, b};
}

// Granger-Scott's squaring as the polynomial map of the six coefficients
// that fp12e_cyclotomic_square computes for every element (the square only
// in the cyclotomic subgroup): A_j = f_j + f_(j+3) s over F_p4 = F_p2[s]/(s^2 - xi),
// A_j^2 = re_j + im_j s, and
//   f_0' = 3 re_0 - 2 f_0,  f_3' = 3 im_0 + 2 f_3,  f_1' = 3 xi im_2 + 2 f_1,
//   f_4' = 3 re_2 - 2 f_4,  f_2' = 3 re_1 - 2 f_2,  f_5' = 3 im_1 + 2 f_5.
Ref12 granger_scott(const Ref12& f) {
  Ref2 re[3], im[3];
  for (int j = 0; j < 3; j++) {
    const Ref2 &x = f[j], &y = f[j + 3];
    re[j] = add(mul(x, x), mul(xi, mul(y, y)));
    im[j] = scale(mul(x, y), 2);
  }
  auto combine = [](const Ref2& t, const Ref2& e, long d) { return add(scale(t, 3), scale(e, d)); };
  return {combine(re[0], f[0], -2), combine(mul(xi, im[2]), f[1], 2), combine(re[1], f[2], -2),
          combine(im[0], f[3], 2),  combine(re[2], f[4], -2),          combine(im[1], f[5], 2)};
}

Ref2 ref(const fp2e_struct& e) {
  uint64_t a[4], b[4];
  fpe_get_words(a, &e.m_a);
  fpe_get_words(b, &e.m_b);
  return {from_words(a), from_words(b)};
}

// f_k of w^k: even k in b (coefficient of Y^(k/2)), odd k in a.
const fp2e_struct& coefficient(const fp12e_struct& x, int k) {
  const fp6e_struct& half = k & 1 ? x.m_a : x.m_b;
  return k < 2 ? half.m_c : k < 4 ? half.m_b : half.m_a;
}

Ref12 ref(const fp12e_t x) {
  Ref12 r;
  for (int k = 0; k < 6; k++) r[k] = ref(coefficient(*x, k));
  return r;
}

// An F_p6 element as the F_p12 element with a = 0.
Ref12 ref(const fp6e_t x) {
  fp12e_t e;
  fp12e_setzero(e);
  e->m_b = *x;
  return ref(e);
}

mpz_class to_mpz(const scalar_t k) { return from_words(k); }

class TowerTest : public ::testing::Test {
 protected:
  gmp_randclass rng{gmp_randinit_mt};
  TowerTest() { rng.seed(20240617); }

  void random_fp2(fp2e_struct& e) {
    uint64_t w[4];
    to_words(w, rng.get_z_range(p));
    ASSERT_TRUE(fpe_set_words(&e.m_a, w));
    to_words(w, rng.get_z_range(p));
    ASSERT_TRUE(fpe_set_words(&e.m_b, w));
  }
  void random_fp6(fp6e_t x) {
    random_fp2(x->m_a);
    random_fp2(x->m_b);
    random_fp2(x->m_c);
  }
  void random_fp12(fp12e_t x) {
    random_fp6(&x->m_a);
    random_fp6(&x->m_b);
  }
  // f^((p^6 - 1)(p^2 + 1)), in the cyclotomic subgroup.
  void random_cyclotomic(fp12e_t g) {
    fp12e_t f, t;
    random_fp12(f);
    fp12e_conjugate(t, f);
    fp12e_invert(f, f);
    fp12e_mul(g, t, f);
    fp12e_frobenius_p2(t, g);
    fp12e_mul(g, g, t);
  }
};

TEST_F(TowerTest, Fp6ArithmeticMatchesReference) {
  for (int round = 0; round < 10; round++) {
    fp6e_t x, y, r;
    random_fp6(x);
    random_fp6(y);
    fp6e_mul(r, x, y);
    EXPECT_EQ(ref(r), mul(ref(x), ref(y)));
    fp6e_square(r, x);
    EXPECT_EQ(ref(r), mul(ref(x), ref(x)));
    fp6e_mul_fp2e(r, x, &y->m_b);
    Ref12 scalar;
    scalar[0] = ref(y->m_b);
    EXPECT_EQ(ref(r), mul(ref(x), scalar));
    fp6e_multau(r, x);
    Ref12 tau;
    tau[2].b = 1;
    EXPECT_EQ(ref(r), mul(ref(x), tau));
    fp6e_invert(r, x);
    fp6e_mul(r, r, x);
    EXPECT_TRUE(fp6e_isone(r));
  }
  fp6e_t zero, r;
  fp6e_setzero(zero);
  fp6e_invert(r, zero);
  EXPECT_TRUE(fp6e_iszero(r));
}

TEST_F(TowerTest, Fp12ArithmeticMatchesReference) {
  for (int round = 0; round < 10; round++) {
    fp12e_t x, y, r;
    random_fp12(x);
    random_fp12(y);
    fp12e_mul(r, x, y);
    EXPECT_EQ(ref(r), mul(ref(x), ref(y)));
    fp12e_square(r, x);
    EXPECT_EQ(ref(r), mul(ref(x), ref(x)));
    fp12e_invert(r, x);
    fp12e_mul(r, r, x);
    EXPECT_TRUE(fp12e_isone(r));
  }
  fp12e_t zero, r;
  fp12e_setzero(zero);
  fp12e_invert(r, zero);
  EXPECT_TRUE(fp12e_iszero(r));
}

// Results written over an operand must equal those into fresh storage.
TEST_F(TowerTest, OutputMayAliasOperand) {
  fp12e_t x, y, expected, r;
  random_fp12(x);
  random_fp12(y);
  typedef void (*unary)(fp12e_t, const fp12e_t);
  for (unary f : {fp12e_square, fp12e_invert, fp12e_conjugate, fp12e_frobenius_p, fp12e_frobenius_p2,
                  fp12e_frobenius_p3, fp12e_cyclotomic_square}) {
    f(expected, x);
    fp12e_set(r, x);
    f(r, r);
    EXPECT_TRUE(fp12e_iseq(r, expected));
  }
  fp12e_mul(expected, x, y);
  fp12e_set(r, x);
  fp12e_mul(r, r, y);
  EXPECT_TRUE(fp12e_iseq(r, expected));
  fp12e_set(r, y);
  fp12e_mul(r, x, r);
  EXPECT_TRUE(fp12e_iseq(r, expected));
  fp12e_mul(expected, x, x);
  fp12e_set(r, x);
  fp12e_mul(r, r, r);
  EXPECT_TRUE(fp12e_iseq(r, expected));
}

// Each Frobenius map is the power p^j: F_p6 maps inside F_p12 (a = 0), and
// conjugation is the power p^6.
TEST_F(TowerTest, FrobeniusMapsArePowersOfP) {
  for (int round = 0; round < 3; round++) {
    fp12e_t x, byp, r;
    random_fp12(x);
    fp12e_pow_vartime(byp, x, bn_p);
    fp12e_frobenius_p(r, x);
    EXPECT_TRUE(fp12e_iseq(r, byp));
    fp12e_pow_vartime(byp, byp, bn_p);
    fp12e_frobenius_p2(r, x);
    EXPECT_TRUE(fp12e_iseq(r, byp));
    fp12e_pow_vartime(byp, byp, bn_p);
    fp12e_frobenius_p3(r, x);
    EXPECT_TRUE(fp12e_iseq(r, byp));
    fp12e_frobenius_p3(r, r);
    fp12e_conjugate(byp, x);
    EXPECT_TRUE(fp12e_iseq(r, byp));

    fp6e_t y, s;
    fp12e_setzero(x);
    random_fp6(y);
    x->m_b = *y;
    fp12e_pow_vartime(byp, x, bn_p);
    fp6e_frobenius_p(s, y);
    EXPECT_TRUE(fp6e_iseq(s, &byp->m_b));
    fp12e_pow_vartime(byp, byp, bn_p);
    fp6e_frobenius_p2(s, y);
    EXPECT_TRUE(fp6e_iseq(s, &byp->m_b));
  }
}

const scalar_t exponents[] = {
    {0, 0, 0, 0},
    {1, 0, 0, 0},
    {2, 0, 0, 0},
    {0x1f, 0, 0, 0},
    {0, 0, 0, 0x8000000000000000ULL},
    {bn_n[0], bn_n[1], bn_n[2], bn_n[3]},
    {~0ULL, ~0ULL, ~0ULL, ~0ULL},
    {0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x0f1e2d3c4b5a6978ULL, 0xa5a5a5a55a5a5a5aULL},
};

TEST_F(TowerTest, PowMatchesReference) {
  fp12e_t x, r;
  random_fp12(x);
  for (const scalar_t& k : exponents) {
    fp12e_pow_vartime(r, x, k);
    EXPECT_EQ(ref(r), pow(ref(x), to_mpz(k))) << to_mpz(k).get_str(16);
  }
}

TEST_F(TowerTest, CyclotomicSquareAndPow) {
  fp12e_t g, r, expected;
  random_cyclotomic(g);
  fp12e_conjugate(r, g);
  fp12e_mul(r, r, g);
  ASSERT_TRUE(fp12e_isone(r));  // g^(p^6) = g^-1
  fp12e_cyclotomic_square(r, g);
  fp12e_square(expected, g);
  EXPECT_TRUE(fp12e_iseq(r, expected));
  for (const scalar_t& k : exponents) {
    fp12e_cyclotomic_pow_vartime(r, g, k);
    fp12e_pow_vartime(expected, g, k);
    EXPECT_TRUE(fp12e_iseq(r, expected)) << to_mpz(k).get_str(16);
  }
  const scalar_t u = {bn_u, 0, 0, 0};
  fp12e_cyclotomic_pow_u(r, g);
  fp12e_pow_vartime(expected, g, u);
  EXPECT_TRUE(fp12e_iseq(r, expected));
}

// The squaring's lazy ranges at their edges: stored words (Montgomery form)
// at 0, 1, p - 1, p - 2 and around 2^255 in every pattern below carry
// through every unreduced sum; the routine must still compute
// Granger-Scott's map exactly.
TEST_F(TowerTest, CyclotomicSquareHoldsForExtremeWords) {
  const uint64_t p_minus_1[4] = {0x185cac6c5e089666ULL, 0xee5b88d120b5b59eULL, 0xaa6fecb86184dc21ULL,
                                 0x8fb501e34aa387f9ULL};
  const uint64_t p_minus_2[4] = {0x185cac6c5e089665ULL, 0xee5b88d120b5b59eULL, 0xaa6fecb86184dc21ULL,
                                 0x8fb501e34aa387f9ULL};
  const uint64_t top_bit[4] = {0, 0, 0, 0x8000000000000000ULL};
  const uint64_t below_top_bit[4] = {~0ULL, ~0ULL, ~0ULL, 0x7fffffffffffffffULL};
  const uint64_t one[4] = {1, 0, 0, 0};
  const uint64_t zero[4] = {0, 0, 0, 0};
  // Each pattern gives the stored words of the 12 F_p coefficients in turn.
  const std::array<const uint64_t*, 4> patterns[] = {
      {p_minus_1, p_minus_1, p_minus_1, p_minus_1}, {p_minus_1, zero, zero, p_minus_1},
      {zero, p_minus_1, p_minus_1, zero},           {p_minus_1, one, one, p_minus_1},
      {p_minus_2, p_minus_1, top_bit, p_minus_2},   {top_bit, below_top_bit, top_bit, top_bit},
      {below_top_bit, p_minus_1, zero, below_top_bit}, {zero, zero, zero, one},
  };
  for (const auto& pattern : patterns) {
    fp12e_t x, r;
    fp2e_struct* coefficients[6] = {&x->m_a.m_a, &x->m_a.m_b, &x->m_a.m_c, &x->m_b.m_a, &x->m_b.m_b, &x->m_b.m_c};
    for (int k = 0; k < 6; k++)
      for (int w = 0; w < 4; w++) {
        coefficients[k]->m_a.v[w] = pattern[(2 * k) % 4][w];
        coefficients[k]->m_b.v[w] = pattern[(2 * k + 1) % 4][w];
      }
    fp12e_cyclotomic_square(r, x);
    EXPECT_EQ(ref(r), granger_scott(ref(x)));
  }
  fp12e_t x, r;
  random_fp12(x);
  fp12e_cyclotomic_square(r, x);
  EXPECT_EQ(ref(r), granger_scott(ref(x)));
}

// The final exponentiation is the power by exactly (p^12 - 1)/n, not a
// multiple of it: against the schoolbook power on a random element.
TEST_F(TowerTest, FinalExponentiationIsThePowerByItsExactExponent) {
  const mpz_class n = to_mpz(bn_n);
  mpz_class p12;
  mpz_pow_ui(p12.get_mpz_t(), p.get_mpz_t(), 12);
  fp12e_t x, r;
  random_fp12(x);
  optate_final_exponentiation(r, x);
  EXPECT_EQ(ref(r), pow(ref(x), (p12 - 1) / n));
}

}  // namespace
