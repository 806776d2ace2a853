/*
 * Compares F_p2 arithmetic with a reference computed on GNU MP integers. Samples start as integer
 * pairs, are converted to field elements, go through the routine under test and are converted
 * back, so that the comparison is between integers. The same samples then go through the wide
 * products, which are reduced only at the end of a chain of operations. The last test skips
 * reduction and compares signed wide values exactly.
 */
#include "kavori/kit/fp2.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "tests/kit/fp_reference.hpp"

using namespace kavori;

using namespace fp_reference;

namespace {

// a * i + b with a, b in [0, p), computed schoolbook on GNU MP integers.
struct Ref {
  mpz_class a, b;
  // Compares the integers themselves, not their residues, so both sides must already be reduced to
  // [0, p).
  bool operator==(const Ref&) const = default;
};

// The GNU MP remainder takes the sign of the dividend: -1 % p is -1, which becomes p - 1 here.
// Without this step negative differences would never equal a reduced result.
mpz_class mod_p(const mpz_class& x) {
  mpz_class r = x % p;
  return r < 0 ? r + p : r;
}

// Uses i^2 = -1. For example, (i + 3) * i has coefficient 1 * 0 + 3 * 1 = 3 for i and constant 3 *
// 0 - 1 * 1 = -1, stored as p - 1.
Ref ref_mul(const Ref& x, const Ref& y) { return {mod_p(x.a * y.b + x.b * y.a), mod_p(x.b * y.b - x.a * y.a)}; }

fp2e_struct to_fp2e(const Ref& x) {
  fpe_t a = {to_fpe(x.a)}, b = {to_fpe(x.b)};
  fp2e_t r;
  _2fpe_to_fp2e(r, a, b);
  return *r;
}

Ref ref(const fp2e_t x) {
  fpe_t a, b;
  fp2e_to_2fpe(a, b, x);
  return {value(a), value(b)};
}

std::ostream& operator<<(std::ostream& out, const Ref& x) {
  return out << x.a.get_str(16) << " * i + " << x.b.get_str(16);
}

// Every pair of coefficients from 0, 1, p - 1, then random elements.
std::vector<Ref> fp2_samples(int random_count) {
  std::vector<Ref> s;
  const mpz_class edges[] = {0, 1, p - 1};
  for (const mpz_class& a : edges)
    for (const mpz_class& b : edges) s.push_back({a, b});
  for (int i = 0; i < random_count; i++) s.push_back({random_below(p), random_below(p)});
  return s;
}

}  // namespace

TEST(Fp2, BinaryOperationsMatchSchoolbook) {
  for (const Ref& x : fp2_samples(10)) {
    for (const Ref& y : fp2_samples(10)) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      fp2e_t a = {to_fp2e(x)}, b = {to_fp2e(y)}, r;
      fp2e_add(r, a, b);
      EXPECT_EQ(ref(r), (Ref{mod_p(x.a + y.a), mod_p(x.b + y.b)}));
      fp2e_sub(r, a, b);
      EXPECT_EQ(ref(r), (Ref{mod_p(x.a - y.a), mod_p(x.b - y.b)}));
      fp2e_mul(r, a, b);
      EXPECT_EQ(ref(r), ref_mul(x, y));
      // The factor is the constant coefficient of b alone, hence a reference operand with 0 for i.
      fp2e_mul_fpe(r, a, &b->m_b);
      EXPECT_EQ(ref(r), ref_mul(x, {0, y.b}));
      EXPECT_EQ(fp2e_iseq(a, b), x == y);

      // From here results overwrite operands: first the left one, then the right one, so a holds
      // xy and b holds xy * y. In the last call the factor is itself a coefficient of the result,
      // so it must not be overwritten before its last use.
      fp2e_mul(a, a, b);
      EXPECT_EQ(ref(a), ref_mul(x, y));
      fp2e_mul(b, a, b);
      EXPECT_EQ(ref(b), ref_mul(ref_mul(x, y), y));
      fp2e_mul_fpe(a, a, &a->m_b);
      EXPECT_EQ(ref(a), ref_mul(ref_mul(x, y), {0, ref_mul(x, y).b}));
    }
  }
}

TEST(Fp2, UnaryOperationsMatchSchoolbook) {
  const Ref xi = {1, 3};
  for (const Ref& x : fp2_samples(100)) {
    SCOPED_TRACE(testing::Message() << x);
    fp2e_t a = {to_fp2e(x)}, r;
    fp2e_neg(r, a);
    EXPECT_EQ(ref(r), (Ref{mod_p(-x.a), mod_p(-x.b)}));
    fp2e_double(r, a);
    EXPECT_EQ(ref(r), (Ref{mod_p(2 * x.a), mod_p(2 * x.b)}));
    fp2e_triple(r, a);
    EXPECT_EQ(ref(r), (Ref{mod_p(3 * x.a), mod_p(3 * x.b)}));
    fp2e_conjugate(r, a);
    EXPECT_EQ(ref(r), (Ref{mod_p(-x.a), x.b}));
    fp2e_square(r, a);
    EXPECT_EQ(ref(r), ref_mul(x, x));
    fp2e_mulxi(r, a);
    EXPECT_EQ(ref(r), ref_mul(x, xi));

    // The inverse of a * i + b is (-a * i + b) / (a^2 + b^2); for i this gives -i. The norm is 0
    // only for x = 0, where GNU MP has no inverse to give, so norm_inverse stays 0 and fp2e_invert
    // is expected to map 0 to 0.
    mpz_class norm = (x.a * x.a + x.b * x.b) % p, norm_inverse = 0;
    if (norm != 0) mpz_invert(norm_inverse.get_mpz_t(), norm.get_mpz_t(), p.get_mpz_t());
    const Ref inverse = {mod_p(-x.a * norm_inverse), mod_p(x.b * norm_inverse)};
    fp2e_invert(r, a);
    EXPECT_EQ(ref(r), inverse);
    // Checks the reference inverse itself: {0, 1} is the element 1.
    if (norm != 0) {
      EXPECT_EQ(ref_mul(x, inverse), (Ref{0, 1}));
    }

    typedef void (*unary)(fp2e_t, const fp2e_t);
    // The separate-output results were checked above, so they serve as the reference for the calls
    // whose output is their input.
    for (unary op : {fp2e_neg, fp2e_double, fp2e_triple, fp2e_conjugate, fp2e_square, fp2e_mulxi, fp2e_invert}) {
      fp2e_t expected, in_place = {*a};
      op(expected, a);
      op(in_place, in_place);
      EXPECT_TRUE(fp2e_iseq(in_place, expected));
    }
  }
}

TEST(Fp2, ConstantsAndPredicates) {
  fp2e_t zero, one, i = {to_fp2e({1, 0})};
  fp2e_setzero(zero);
  fp2e_setone(one);
  EXPECT_EQ(ref(zero), (Ref{0, 0}));
  EXPECT_EQ(ref(one), (Ref{0, 1}));
  EXPECT_TRUE(fp2e_iszero(zero));
  EXPECT_FALSE(fp2e_iszero(i));
  EXPECT_TRUE(fp2e_isone(one));
  EXPECT_FALSE(fp2e_isone(i));
  fp2e_t r;
  fp2e_square(r, i);
  fp2e_add(r, r, one);
  EXPECT_TRUE(fp2e_iseq(r, zero));
  fp2e_set(r, i);
  EXPECT_TRUE(fp2e_iseq(r, i));
  EXPECT_FALSE(fp2e_iseq(r, one));
}

// The lazy routines agree with the reduced ones after reduction, also for
// sums, differences and multiples of xi of products.
TEST(Fp2Wide, LazyOperationsMatchSchoolbook) {
  const Ref xi = {1, 3};
  for (const Ref& x : fp2_samples(6)) {
    for (const Ref& y : fp2_samples(6)) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      fp2e_t a = {to_fp2e(x)}, b = {to_fp2e(y)}, r;
      fp2wide_t xy, yy, w;
      fp2wide_mul(xy, a, b);
      fp2wide_reduce(r, xy);
      EXPECT_EQ(ref(r), ref_mul(x, y));
      fp2wide_mul(yy, b, b);
      // Builds xi * (xy - y^2) + xy with one reduction at the end. For x = 1 and y = i: xy - y^2 =
      // i + 1, times i + 3 gives 4i + 2, and adding xy = i gives 5i + 2.
      fp2wide_sub(w, xy, yy);
      fp2wide_mulxi(w, w);
      fp2wide_add(w, w, xy);
      fp2wide_reduce(r, w);
      Ref d = ref_mul(xi, ref_mul({mod_p(x.a - y.a), mod_p(x.b - y.b)}, y)), e = ref_mul(x, y);
      EXPECT_EQ(ref(r), (Ref{mod_p(d.a + e.a), mod_p(d.b + e.b)}));
    }
  }
}

// The multiplication by xi on the signed wide form is exact, (3a + b) i +
// (3b - a), on values whose words carry through all nine (all-ones words,
// single high bits, negative values, magnitudes near the 2^572 the tower may
// pass), also in place.
TEST(Fp2Wide, MulxiIsExactOnSignedEdgeValues) {
  const mpz_class top = mpz_class(1) << 572;
  // Magnitudes stay below top / 4 = 2^570, so 3x + y and 3y - x stay below 2^572. The last entry
  // has its low 256 bits cleared and ones above them.
  std::vector<mpz_class> values = {0, 1, p * p, 2 * p * p, (mpz_class(1) << 511) - 1, mpz_class(1) << 511,
                                   (mpz_class(1) << 512) - 1, (mpz_class(1) << 448) - 1, top / 4 - 1,
                                   (top / 4 - 1) ^ ((mpz_class(1) << 256) - 1)};
  for (int i = 0; i < 6; i++) values.push_back(random_below(top / 4));
  // The count is taken before the loop because push_back grows the vector; testing against the
  // current size would never end.
  for (size_t i = 0, count = values.size(); i < count; i++) values.push_back(-values[i]);
  for (const mpz_class& x : values) {
    for (const mpz_class& y : values) {
      SCOPED_TRACE(testing::Message() << x.get_str(16) << ", " << y.get_str(16));
      fp2wide_t w = {{to_fpwide(x), to_fpwide(y)}}, r;
      fp2wide_mulxi(r, w);
      EXPECT_EQ(signed_value(&r->m_a), 3 * x + y);
      EXPECT_EQ(signed_value(&r->m_b), 3 * y - x);
      // Both output coefficients need both inputs, so storing one before the other has read its
      // operands would show here.
      fp2wide_mulxi(w, w);
      EXPECT_EQ(signed_value(&w->m_a), 3 * x + y);
      EXPECT_EQ(signed_value(&w->m_b), 3 * y - x);
    }
  }
}

