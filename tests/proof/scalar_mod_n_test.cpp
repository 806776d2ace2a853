// ScalarModN against GNU MP's integers mod n.
#include "kavori/proof/scalar_mod_n.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kit/fp_reference.hpp"

namespace {

using fp_reference::from_words;
using fp_reference::p;
using fp_reference::random_below;

// Above 2^255, so twice n no longer fits in 256 bits: a four-word value holds n at most once.
const mpz_class n("8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261", 16);

// The words are read as they stand, without reduction, so comparing with a GMP remainder also
// checks that the result is the representative below n.
mpz_class value(const ScalarModN& s) { return from_words(s.to_scalar_t(), 4); }

// from_words reduces mod n, so value(from_mpz(x)) gives back x only when x < n, as it is for every
// sample.
ScalarModN from_mpz(const mpz_class& x) {
  scalar_t w;
  fp_reference::to_words(w, 4, x);
  return ScalarModN::from_words(w);
}

// x as Bytes bytes big-endian (x < 2^(8 Bytes)).
template <std::size_t Bytes = 32>
std::array<std::uint8_t, Bytes> be_bytes(const mpz_class& x) {
  // The zero fill supplies the leading bytes that mpz_export leaves out: x = 1 exports one byte,
  // which lands in the last place, and x = 0 exports none.
  std::array<std::uint8_t, Bytes> b{};
  std::size_t count = 0;
  std::uint8_t tmp[Bytes];
  mpz_export(tmp, &count, 1, 1, 1, 0, x.get_mpz_t());
  std::copy(tmp, tmp + count, b.end() - count);
  return b;
}

// 0, 1, n - 1, n - 2 and random values below n.
std::vector<mpz_class> samples() {
  // The fixed values sit next to the wrap at n: n - 1 plus 1 must give 0, and 0 minus 1 must give
  // n - 1.
  std::vector<mpz_class> s = {0, 1, n - 1, n - 2};
  for (int i = 0; i < 40; ++i) s.push_back(random_below(n));
  return s;
}

TEST(ScalarModN, ArithmeticMatchesGmp) {
  for (const mpz_class& a : samples())
    for (const mpz_class& b : std::vector<mpz_class>{0, 1, n - 1, random_below(n)}) {
      const ScalarModN x = from_mpz(a), y = from_mpz(b);
      EXPECT_EQ(value(x + y), mpz_class((a + b) % n)) << a << " + " << b;
      // GMP's % takes the sign of the dividend, so n is added before the second %: for a = 0, b =
      // 1 the first gives -1, the sum n - 1. When a >= b the second % takes the added n off again.
      EXPECT_EQ(value(x - y), mpz_class(((a - b) % n + n) % n)) << a << " - " << b;
      EXPECT_EQ(value(x * y), mpz_class(a * b % n)) << a << " * " << b;
      // The outer % matters for a = 0 alone, where n - a is n and the negative must be 0.
      EXPECT_EQ(value(-x), mpz_class((n - a) % n)) << a;
      EXPECT_EQ(x == y, a == b);
    }
}

TEST(ScalarModN, InverseAndZero) {
  EXPECT_FALSE(ScalarModN().inverse().has_value());
  for (const mpz_class& a : samples()) {
    if (a == 0) continue;
    const auto inv = from_mpz(a).inverse();
    ASSERT_TRUE(inv.has_value());
    EXPECT_EQ(value(*inv) * a % n, 1) << a;
  }
}

TEST(ScalarModN, ReductionsFromWiderValues) {
  // Words and Scalars above n reduce; 64 hash bytes reduce as one integer.
  for (const mpz_class& x :
       std::vector<mpz_class>{n, n + 1, p - 1, (mpz_class(1) << 256) - 1, random_below(mpz_class(1) << 256)}) {
    scalar_t w;
    fp_reference::to_words(w, 4, x);
    EXPECT_EQ(value(ScalarModN::from_words(w)), mpz_class(x % n)) << x;
    // A Scalar is built only from values below p, so 2^256 - 1 is tried as words alone.
    if (x < p) {
      EXPECT_EQ(value(ScalarModN(Scalar(x))), mpz_class(x % n)) << x;
    }
  }
  for (int i = 0; i < 20; ++i) {
    const mpz_class x = random_below(mpz_class(1) << 512);
    EXPECT_EQ(value(ScalarModN::from_wide_bytes(be_bytes<64>(x))), mpz_class(x % n)) << x;
  }
  EXPECT_EQ(ScalarModN(std::uint64_t(7)).to_scalar(), Scalar(mpz_class(7)));
}

// Unlike from_words, from_bytes does not reduce: it gives no value from n on, so each scalar has a
// single byte form and n is not read as a second 0.
TEST(ScalarModN, CanonicalBytesRefuseValuesFromN) {
  for (const mpz_class& x : samples()) {
    const auto bytes = be_bytes(x);
    EXPECT_EQ(from_mpz(x).to_bytes(), bytes) << x;
    const auto back = ScalarModN::from_bytes(bytes);
    ASSERT_TRUE(back.has_value()) << x;
    EXPECT_EQ(value(*back), x);
  }
  for (const mpz_class& x : std::vector<mpz_class>{n, n + 1, p, (mpz_class(1) << 256) - 1})
    EXPECT_FALSE(ScalarModN::from_bytes(be_bytes(x)).has_value()) << x;
}

// Both draws lie below n and vary; the one for secrets never gives 0.
TEST(ScalarModN, RandomValuesAreBelowNAndVary) {
  for (const bool nonzero : {false, true}) {
    SCOPED_TRACE(nonzero);
    const auto draw = nonzero ? &ScalarModN::random_nonzero : &ScalarModN::random;
    const ScalarModN first = draw();
    bool varied = false;
    for (int i = 0; i < 32; ++i) {
      const ScalarModN r = draw();
      EXPECT_LT(value(r), n);
      if (nonzero) {
        EXPECT_FALSE(r.is_zero());
      }
      // One draw that differs from the first is enough; 32 repeats of a uniform value below n are
      // too unlikely to make the test fail by chance.
      varied = varied || r != first;
    }
    EXPECT_TRUE(varied);
  }
}

// A Scalar's inverse is taken mod n through its ScalarModN value, not mod p:
// the product with the Scalar is 1 mod n, and 0 and n have none.
TEST(ScalarModN, InversesOfScalarsAreModuloNNotModuloP) {
  // n - 1 is its own inverse, as (n - 1)^2 is 1 mod n, and n + 1 reduces to 1, whose inverse is 1.
  for (const Scalar& s : {Scalar(mpz_class(1)), Scalar(mpz_class(2)), ScalarModN::random_nonzero().to_scalar(),
                          Scalar(mpz_class(n - 1)), Scalar(mpz_class(n + 1))}) {
    const auto inverse = ScalarModN(s).inverse();
    ASSERT_TRUE(inverse.has_value()) << s.value();
    const mpz_class i = inverse->to_scalar().value();
    EXPECT_GT(i, 0);
    EXPECT_LT(i, n);
    EXPECT_EQ(mpz_class(s.value() * i % n), 1) << s.value();
  }
  EXPECT_FALSE(ScalarModN(Scalar()).inverse().has_value());
  // n is a nonzero Scalar, but it becomes 0 on conversion to ScalarModN.
  EXPECT_FALSE(ScalarModN(Scalar(mpz_class(n))).inverse().has_value());
}

}  // namespace
