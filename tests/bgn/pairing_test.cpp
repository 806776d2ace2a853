/*
 * Checks pairing() against known powers in GT, against its algebraic rules and against stored
 * reference lines. The inputs are built from chosen multipliers by curve_pair and twist_pair, so
 * the exponent of each of the four result components is a product that can be worked out by hand
 * and handed to expect_components. Quadripoints are written additively: adding them adds
 * exponents, and multiplying by a Scalar raises each component to that power.
 */
#include "kavori/bgn/pairing.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/bgn/types_support.hpp"
#include "tests/vectors.hpp"

using namespace kavori;

namespace {

using types_support::gt;
using types_support::n;
using types_support::p;

// Returns (a g1, b g1); a multiplier of 0 or n puts the point at infinity in that component.
CurveBipoint curve_pair(const mpz_class& a, const mpz_class& b) {
  CurveBipoint r;
  Scalar(a).mult(r[0], bn_curvegen);
  Scalar(b).mult(r[1], bn_curvegen);
  return r;
}

TwistBipoint twist_pair(const mpz_class& a, const mpz_class& b) {
  TwistBipoint r;
  Scalar(a).mult(r[0], bn_twistgen);
  Scalar(b).mult(r[1], bn_twistgen);
  return r;
}

void expect_components(const Quadripoint& q, const std::vector<mpz_class>& exponents) {
  for (size_t k = 0; k < 4; ++k) {
    const fp12e_struct expected = gt(exponents[k]);
    EXPECT_TRUE(fp12e_iseq(q[k], &expected)) << "component " << k;
  }
}

// With c = (2, 3) and t = (5, 7) the components are 2 * 5, 2 * 7, 3 * 5 and 3 * 7. Doubling t
// doubles each of them.
TEST(PairingTest, ComponentTwoIPlusJPairsCurveIWithTwistJ) {
  CurveBipoint c = curve_pair(2, 3);
  // Puts other coordinates of the same point into c[1], so the pairing must cope with a point that
  // is not in affine form.
  const curvepoint_fp_struct projective = types_support::rescaled(*c[1], 7);
  c[1][0] = projective;
  const TwistBipoint t = twist_pair(5, 7);
  expect_components(pairing(c, t), {10, 14, 15, 21});
  expect_components(pairing(c, t + t), {20, 28, 30, 42});
}

// The multiplier n - 4 acts as -4 and s = n - 1 as -1, so negative exponents are covered as well.
TEST(PairingTest, Bilinearity) {
  const CurveBipoint c = curve_pair(3, n - 4);
  const TwistBipoint t = twist_pair(11, 6);
  const Quadripoint base = pairing(c, t);
  for (const mpz_class& s : {mpz_class(1), mpz_class(2), mpz_class(n - 1),
                             mpz_class("5b532e31bf23715b2a18a0b5e6157542b8889c2808c49627ea1f52e70135a4dc", 16)}) {
    const Quadripoint expected = base * Scalar(s);
    EXPECT_EQ(pairing(c * Scalar(s), t), expected) << s;
    EXPECT_EQ(pairing(c, t * Scalar(s)), expected) << s;
  }
  EXPECT_EQ(pairing(c + c, t), base + base);
}

// A component at infinity turns just the two products it takes part in into the identity. For (0,
// 3) and (5, 7) that leaves 0, 0, 15, 21.
TEST(PairingTest, InfinityComponentsGiveIdentities) {
  const TwistBipoint t = twist_pair(5, 7);
  expect_components(pairing(curve_pair(0, 3), t), {0, 0, 15, 21});
  expect_components(pairing(curve_pair(2, 0), t), {10, 14, 0, 0});
  expect_components(pairing(curve_pair(2, 3), twist_pair(0, 7)), {0, 14, 0, 21});
  EXPECT_EQ(pairing(CurveBipoint(), t), Quadripoint());
  EXPECT_EQ(pairing(curve_pair(2, 3), TwistBipoint()), Quadripoint());
  // Here infinity is reached by multiplying with the group order instead of coming from a
  // default-made bipoint.
  EXPECT_EQ(pairing(curve_pair(n, n), t), Quadripoint());
}

// The reference lines "gt A B C0..C11" (e(A g1, B g2)) and "gtexp K C0..C11"
// (e(g1, g2)^K), read back from the byte form as component 0 of a
// Quadripoint whose other components are the identity.
TEST(PairingTest, ReferenceValues) {
  // One component takes 384 bytes, so the first 384 bytes of the default Quadripoint are one
  // identity.
  const std::string identity = [] {
    std::ostringstream out;
    out << Quadripoint();
    return out.str().substr(0, 384);
  }();
  const Quadripoint base = pairing(curve_pair(1, 0), twist_pair(1, 0));
  int gt_lines = 0, gtexp_lines = 0;
  for (const kavori_test::VectorRecord& r : kavori_test::read_reference_vectors()) {
    if (r.kind != "gt" && r.kind != "gtexp") continue;
    // Number of multiplier fields before the twelve coefficients: A and B for gt, K for gtexp.
    const size_t first = r.kind == "gt" ? 2 : 1;
    ASSERT_EQ(r.fields.size(), first + 12);
    std::string bytes;
    for (size_t f = first; f < first + 12; ++f) bytes += types_support::word_bytes(kavori_test::hex_to_words(r.fields[f]));
    std::istringstream in(bytes + identity + identity + identity);
    Quadripoint expected;
    ASSERT_TRUE(in >> expected) << r.kind << " " << r.fields[0];
    if (r.kind == "gt") {
      ++gt_lines;
      const mpz_class a(r.fields[0], 16), b(r.fields[1], 16);
      EXPECT_EQ(pairing(curve_pair(a, 0), twist_pair(b, 0)), expected) << a << " " << b;
    } else {
      ++gtexp_lines;
      EXPECT_EQ(base * Scalar(mpz_class(r.fields[0], 16)), expected) << r.fields[0];
    }
  }
  // Without these two checks a vector source that lacks one of the kinds would let the test pass
  // without comparing anything.
  EXPECT_GT(gt_lines, 0);
  EXPECT_GT(gtexp_lines, 0);
}

}  // namespace
