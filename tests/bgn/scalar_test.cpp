/*
 * Tests Scalar as arithmetic modulo the curve prime p, not the group order n, with GMP integers as
 * the reference. It covers reduction on construction and on set, wrapping operators, and
 * conversion to and from four 64-bit words. The stream tests pin down which decimal texts are read
 * and that a refused one leaves the target unchanged.
 */
#include "kavori/bgn/scalar.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/bgn/types_support.hpp"

using namespace kavori;

namespace {

using types_support::n;
using types_support::p;
const mpz_class two_64 = mpz_class(1) << 64;
const mpz_class two_256 = mpz_class(1) << 256;

Scalar S(const mpz_class& x) { return Scalar(x); }

TEST(ScalarTest, PrimeIsTheCurvePrime) {
  EXPECT_EQ(Scalar::mpz_bn_p(), p);
  // The literal digits fix the modulus independently of the constant in the test support.
  EXPECT_EQ(Scalar::mpz_bn_p().get_str(), "65000549695646603732796438742359905742825358107623003571877145026864184071783");
}

TEST(ScalarTest, ConstructionReducesToTheNonNegativeResidue) {
  struct Case {
    mpz_class in, expected;
  };
  // Negative input is the delicate case: GMP's % keeps the sign of the dividend, so -p - 1 leaves
  // -1, which must still be raised to p - 1.
  const std::vector<Case> cases = {{0, 0}, {p, 0}, {p + 5, 5}, {-1, p - 1}, {-p, 0}, {-p - 1, p - 1}, {3 * p + 2, 2}, {n, n}};
  for (const Case& c : cases) {
    EXPECT_EQ(Scalar(c.in).value(), c.expected) << c.in;
    // Starting from 7 shows that set replaces the old value instead of combining with it.
    Scalar s(mpz_class(7));
    s.set(c.in);
    EXPECT_EQ(s.value(), c.expected) << c.in;
  }
  EXPECT_EQ(Scalar().value(), 0);
}

TEST(ScalarTest, ArithmeticWrapsModuloP) {
  const Scalar zero, one(mpz_class(1)), top(p - 1), sn(n);
  EXPECT_EQ((zero - one).value(), p - 1);
  EXPECT_EQ((top + one).value(), 0);
  // n is below p but 2n is not, so this sum wraps exactly once.
  EXPECT_EQ((sn + sn).value(), 2 * n - p);
  // p - 1 is -1 modulo p, and its square is 1.
  EXPECT_EQ((top * top).value(), 1);
  EXPECT_EQ((S(12) - S(5)).value(), 7);
  // 2^128 is still below p, so this product crosses word boundaries without being reduced.
  EXPECT_EQ((S(two_64) * S(two_64)).value(), (two_64 * two_64) % p);
}

TEST(ScalarTest, DivisionIsMultiplicationByTheInverse) {
  const std::vector<mpz_class> values = {1, 2, p - 1, n, two_64 + 3};
  for (const mpz_class& a : values) {
    // Division by zero is defined to give 0 and does not throw. S(p) is the same divisor, since p
    // reduces to 0 on construction.
    EXPECT_EQ(S(a) / Scalar(), Scalar()) << a;
    EXPECT_EQ(S(a) / S(p), Scalar()) << a;
    EXPECT_EQ((S(a) / S(a)).value(), 1) << a;
    for (const mpz_class& b : values) EXPECT_EQ((S(a) / S(b)) * S(b), S(a)) << a << " / " << b;
  }
  EXPECT_EQ(Scalar() / Scalar(), Scalar());
}

TEST(ScalarTest, IncrementAndDecrementWrap) {
  Scalar top(p - 1);
  EXPECT_EQ((++top).value(), 0);
  EXPECT_EQ(top.value(), 0);
  Scalar zero;
  EXPECT_EQ((--zero).value(), p - 1);
  EXPECT_EQ(zero.value(), p - 1);

  Scalar s(mpz_class(41));
  // The postfix forms return the value from before the step, the prefix forms above the one after
  // it.
  const Scalar before = s++;
  EXPECT_EQ(before.value(), 41);
  EXPECT_EQ(s.value(), 42);
  const Scalar before_down = s--;
  EXPECT_EQ(before_down.value(), 42);
  EXPECT_EQ(s.value(), 41);
  Scalar last(p - 1);
  EXPECT_EQ((last++).value(), p - 1);
  EXPECT_EQ(last.value(), 0);
}

TEST(ScalarTest, FourWordForm) {
  struct Case {
    scalar_t words;
    mpz_class value;
  };
  // The least significant word comes first, so {0, 1, 0, 0} is 2^64. Words at or above p are
  // accepted and reduced: p itself gives 0, and all ones gives 2^256 - 1 - p, as that number lies
  // between p and 2p.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, 0},
      {{1, 0, 0, 0}, 1},
      {{0, 1, 0, 0}, two_64},
      {{0, 0, 0, 1}, mpz_class(1) << 192},
      {{bn_n[0], bn_n[1], bn_n[2], bn_n[3]}, n},
      {{bn_p[0], bn_p[1], bn_p[2], bn_p[3]}, 0},
      {{~0ULL, ~0ULL, ~0ULL, ~0ULL}, (two_256 - 1) % p},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scalar(c.words).value(), c.value) << c.value;
    Scalar s;
    s.set(c.words);
    EXPECT_EQ(s.value(), c.value);
  }
}

TEST(ScalarTest, ToScalarTRoundTrips) {
  // The values sit at word edges and near the top of the range. 2^255 + 12345 is still below p, so
  // it sets the highest bit without being reduced.
  const std::vector<mpz_class> values = {0, 1, two_64 - 1, two_64, n, p - 1, (mpz_class(1) << 255) + 12345};
  for (const mpz_class& v : values) {
    const Scalar::SecretScalar words = S(v).to_scalar_t();
    EXPECT_EQ(Scalar(words.expose()).value(), v % p) << v;
    // Word i is the value shifted right by 64 * i and masked to 64 bits; for 2^64 that gives 0, 1,
    // 0, 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(words.expose()[i], mpz_class((v % p) >> (64 * i) & (two_64 - 1)).get_ui());
  }
  const Scalar::SecretScalar zero(Scalar{});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zero.expose()[i], 0u);
  // Built straight from an integer, SecretScalar does not reduce modulo p: 2^256 - 1 stays all
  // ones, where a Scalar would wrap.
  Scalar::SecretScalar big(two_256 - 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(big.expose()[i], ~0ULL);
  // Setting a smaller value must also clear the upper words, which held all ones until now.
  big.set(two_64 + 2);
  EXPECT_EQ(big.expose()[0], 2u);
  EXPECT_EQ(big.expose()[1], 1u);
  EXPECT_EQ(big.expose()[2], 0u);
  EXPECT_EQ(big.expose()[3], 0u);
}

TEST(ScalarTest, SetRandomStaysBelowN) {
  for (int i = 0; i < 200; ++i) {
    Scalar s;
    s.set_random();
    ASSERT_GE(s.value(), 0);
    // The bound is the group order n, which is tighter than the range below p that a Scalar can
    // hold.
    ASSERT_LT(s.value(), n);
  }
}

TEST(ScalarTest, StreamOutputFollowsTheStreamFormat) {
  std::ostringstream out;
  // Output honours the base and showbase flags of the stream, unlike input, which is decimal
  // whatever the base.
  out << S(255) << ' ' << std::hex << S(255) << ' ' << std::showbase << S(255);
  EXPECT_EQ(out.str(), "255 ff 0xff");
}

// "0" before the digits, appended (GCC 12 warns -Wrestrict, falsely, where
// a literal is added before a temporary string).
std::string leading_zero(const std::string& digits) {
  std::string text = "0";
  text += digits;
  return text;
}

// Input is canonical: decimal below p, whatever the stream's base, with an
// optional sign; p - 1 is the largest value read.
TEST(ScalarTest, StreamInputIsCanonicalDecimal) {
  const struct {
    std::string text;
    mpz_class value;
  } cases[] = {{"0", 0}, {"-0", 0}, {"+17", 17}, {"  42", 42}, {mpz_class(p - 1).get_str(), p - 1},
               {leading_zero(mpz_class(p - 1).get_str().substr(1)), mpz_class(mpz_class(p - 1).get_str().substr(1), 10)}};
  for (const auto& c : cases) {
    Scalar s;
    // The hex flag set on the stream must have no effect: read in base 16, "+17" would give 23.
    std::istringstream in(c.text);
    in >> std::hex >> s;
    EXPECT_FALSE(in.fail()) << c.text;
    EXPECT_EQ(s.value(), c.value) << c.text;
  }
}

// Refused: negative, not below p (p itself, which the group would take mod
// n, and everything up to and past 2^256), no digits, and more digits than
// p - 1 has, leading zeros included.
TEST(ScalarTest, StreamInputOutsideTheCanonicalRangeFailsAndKeepsTheTarget) {
  // The last text has the value p - 1 but 78 digits, so its length alone gets it refused.
  const std::vector<std::string> texts = {"-1", p.get_str(), mpz_class(p + n).get_str(), two_256.get_str(),
                                          mpz_class(two_256 * 7).get_str(), "", "xyz", "+", "-",
                                          leading_zero(mpz_class(p - 1).get_str())};
  for (const std::string& text : texts) {
    Scalar s(mpz_class(99));
    std::istringstream in(text);
    in >> s;
    EXPECT_TRUE(in.fail()) << text;
    EXPECT_EQ(s.value(), 99) << text;
  }
}

// A run of a million digits is refused after the digits of the longest
// canonical text, not read to its end.
TEST(ScalarTest, StreamInputStopsAfterTheLongestCanonicalText) {
  const std::size_t longest = mpz_class(p - 1).get_str().size();
  std::istringstream in("-" + std::string(1000000, '7'));
  Scalar s(mpz_class(99));
  in >> s;
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(s.value(), 99);
  // tellg returns -1 while the stream is in a failed state, so the state is cleared first. The
  // expected position is the sign plus 77 digits, 78 characters in all.
  in.clear();
  EXPECT_EQ(static_cast<std::size_t>(in.tellg()), 1 + longest);
}

TEST(ScalarTest, StreamRoundTrip) {
  // mpz_class(p - 1) is spelled out because p - 1 is a GMP expression type, and the braced list
  // needs a single element type.
  for (const mpz_class& v : {mpz_class(0), mpz_class(p - 1), n, mpz_class(17)}) {
    std::stringstream stream;
    stream << S(v);
    Scalar back;
    stream >> back;
    EXPECT_EQ(back, S(v));
  }
}

}  // namespace
