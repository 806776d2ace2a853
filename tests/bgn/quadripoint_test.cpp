/*
 * Tests quadripoints as an additive group whose addition multiplies the four F_p12 components and
 * whose scalar multiplication raises them to a power. Expected values come from known exponents
 * through in_gt, or from direct fp12e calls where a component lies outside GT. The stream tests
 * check the 1536-byte form and that a refused read leaves its target as it was.
 */
#include "kavori/bgn/quadripoint.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bgn/detail/print_helpers.hpp"
#include "tests/bgn/types_support.hpp"

using namespace kavori;

namespace {

using types_support::fp2e_of;
using types_support::gt;
using types_support::n;
using types_support::p;
using types_support::value_bytes;
using types_support::written;

// An element of F_p12 outside the cyclotomic subgroup (so outside GT).
fp12e_struct outside_gt(int k) {
  fp12e_struct e{};
  e.m_a.m_c = fp2e_of(k, 1);
  e.m_b.m_b = fp2e_of(2, k + 5);
  return e;
}

// f^((p^6 - 1)(p^2 + 1)): in the cyclotomic subgroup of order p^4 - p^2 + 1,
// which GT (order n) is only a small part of.
fp12e_struct cyclotomic(const fp12e_struct& f) {
  // Conjugation is f^(p^6), so multiplying by 1/f gives f^(p^6 - 1). The variable inverse is then
  // reused for the p^2-th power of that, which supplies the factor p^2 + 1. f must be nonzero to
  // have an inverse.
  fp12e_t c, inverse;
  fp12e_conjugate(c, &f);
  fp12e_invert(inverse, &f);
  fp12e_mul(c, c, inverse);
  fp12e_frobenius_p2(inverse, c);
  fp12e_mul(c, c, inverse);
  return *c;
}

Quadripoint quad(const fp12e_struct& a, const fp12e_struct& b, const fp12e_struct& c, const fp12e_struct& d) {
  return Quadripoint(&a, &b, &c, &d);
}

Quadripoint in_gt(const mpz_class& a, const mpz_class& b, const mpz_class& c, const mpz_class& d) { return quad(gt(a), gt(b), gt(c), gt(d)); }

TEST(QuadripointTest, DefaultIsFourIdentities) {
  const Quadripoint one;
  for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(fp12e_isone(one[k]));
  EXPECT_EQ(one, in_gt(0, 0, 0, 0));
}

TEST(QuadripointTest, GroupLaw) {
  const Quadripoint a = in_gt(1, 2, 3, 4);
  EXPECT_EQ(a + a, in_gt(2, 4, 6, 8));
  EXPECT_EQ(a + a, a * Scalar(mpz_class(2)));
  EXPECT_EQ(a + Quadripoint(), a);
  // The exponents sum to n in each component, as in 1 + (n - 1), so the result is the identity.
  EXPECT_EQ(a + in_gt(n - 1, n - 2, n - 3, n - 4), Quadripoint());
  EXPECT_EQ(a * Scalar(mpz_class(1)), a);
  EXPECT_EQ(a * Scalar(n), Quadripoint());
  EXPECT_EQ(a * Scalar(n + 3), in_gt(3, 6, 9, 12));

  // Addition must also hold for components outside GT and for the zero element, which has no
  // inverse.
  const Quadripoint mixed = quad(outside_gt(1), gt(5), outside_gt(2), fp12e_struct{});
  const Quadripoint doubled = mixed + mixed;
  for (size_t k = 0; k < 4; ++k) {
    fp12e_t square;
    fp12e_square(square, mixed[k]);
    EXPECT_TRUE(fp12e_iseq(doubled[k], square)) << k;
  }
}

// Components in and outside GT take different exponentiation routines; both
// must give the exact power.
TEST(QuadripointTest, MultiplicationIsTheComponentwisePower) {
  const Quadripoint mixed = quad(outside_gt(1), gt(5), outside_gt(3), gt(7));
  // p - 1 is above n, so outside GT the exponent must be used whole: reducing it mod n would
  // change the power there, though not for gt(5).
  for (const mpz_class& s : {mpz_class(0), mpz_class(1), mpz_class(2), mpz_class(n - 1), mpz_class(p - 1),
                             mpz_class("1234567890abcdef1234567890abcdef1234567890abcdef", 16)}) {
    const Quadripoint power = mixed * Scalar(s);
    for (size_t k = 0; k < 4; ++k) {
      fp12e_t expected;
      fp12e_pow_vartime(expected, mixed[k], Scalar(s).to_scalar_t().expose());
      EXPECT_TRUE(fp12e_iseq(power[k], expected)) << s << " component " << k;
    }
  }
  EXPECT_EQ(mixed * Scalar(), Quadripoint());
  // A zero scalar gives the identity even for a zero component, so 0^0 counts as 1.
  EXPECT_EQ(quad(outside_gt(4), fp12e_struct{}, gt(3), gt(1)) * Scalar(), Quadripoint());
}

TEST(QuadripointTest, EqualityAndHash) {
  const Quadripoint a = in_gt(1, 2, 3, 4);
  EXPECT_EQ(a, in_gt(1, 2, 3, 4));
  // gt(n + 1) and gt(1) are the same element, so equal values must hash alike.
  EXPECT_EQ(QuadripointHash()(a), QuadripointHash()(in_gt(n + 1, 2, 3, 4)));
  for (const Quadripoint& b : {in_gt(9, 2, 3, 4), in_gt(1, 9, 3, 4), in_gt(1, 2, 9, 4), in_gt(1, 2, 3, 9)}) {
    EXPECT_NE(a, b);
    EXPECT_NE(QuadripointHash()(a), QuadripointHash()(b));
  }
}

TEST(QuadripointTest, ByteFormRoundTrips) {
  const Quadripoint a = in_gt(1, n - 1, 0, 12345);
  std::stringstream stream;
  stream << a;
  ASSERT_EQ(stream.str().size(), 1536u);
  // Each component takes 384 bytes, so component 1 starts at byte 384 and is encoded just as the
  // same element is in component 0.
  EXPECT_EQ(stream.str().substr(384, 384), written(in_gt(n - 1, 0, 0, 0)).substr(0, 384));
  Quadripoint back;
  ASSERT_TRUE(stream >> back);
  EXPECT_EQ(back, a);
}

TEST(QuadripointTest, InputRejectsComponentsOutsideGtAndKeepsTheTarget) {
  const Quadripoint before = in_gt(2, 3, 4, 5);
  const std::string good = written(in_gt(6, 7, 8, 9));
  fp12e_struct two{};
  two.m_b.m_c = fp2e_of(0, 2);
  std::vector<std::string> bad;
  // The last candidate passes a test for the cyclotomic subgroup, so refusing it takes a check of
  // order n.
  for (const fp12e_struct& outside : {fp12e_struct{}, two, outside_gt(1), cyclotomic(outside_gt(2))}) {
    std::string b = good;
    // The bad component is the fourth, at byte 1152, so three good ones come before the failure
    // and must not reach the target.
    b.replace(3 * 384, 384, written(quad(outside, outside, outside, outside)).substr(0, 384));
    bad.push_back(b);
  }
  std::string too_big = good;
  // One 32-byte coefficient of component 1 becomes p, which is not a reduced residue.
  too_big.replace(384 + 32, 32, value_bytes(p));
  bad.push_back(too_big);
  bad.push_back(good.substr(0, 1535));
  for (size_t i = 0; i < bad.size(); ++i) {
    Quadripoint target = before;
    std::istringstream in(bad[i]);
    in >> target;
    EXPECT_TRUE(in.fail()) << i;
    EXPECT_EQ(target, before) << i;
  }
}

}  // namespace
