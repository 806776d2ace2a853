// The value-level multi-scalar multiplications against sums of the value
// types' own multiplications, and the threaded forms against the plain ones.
#include "kavori/bgn/multi_scalar.hpp"

#include <gtest/gtest.h>

#include <gmpxx.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "tests/bgn/types_support.hpp"

using namespace kavori;

namespace {

using types_support::p;

// Scalars below p, so that the value types' multiplication by a Scalar
// (which reduces mod p) multiplies by the same integer as the kit's words.
struct Terms {
  std::vector<Scalar> values;
  std::vector<scalar_t> kit;

  explicit Terms(std::size_t k, unsigned long seed) : kit(k) {
    gmp_randclass rng(gmp_randinit_default);
    rng.seed(seed);
    for (std::size_t i = 0; i < k; ++i) {
      values.emplace_back(rng.get_z_range(p));
      const Scalar::SecretScalar w = values.back().to_scalar_t();
      std::copy(w.expose(), w.expose() + 4, kit[i]);
    }
  }
};

template <class Value>
Value group_element(const Scalar& s);

template <>
Curvepoint group_element<Curvepoint>(const Scalar& s) {
  return Curvepoint(bn_curvegen) * s;
}

// s (g, 2g) for the group's generator g: the components differ.
template <class Point>
Bipoint<Point> bipoint_element(const Point* g, void (*twice)(Point*, const Point*), const Scalar& s) {
  Point g2;
  twice(&g2, g);
  return Bipoint<Point>(g, &g2) * s;
}

template <>
CurveBipoint group_element<CurveBipoint>(const Scalar& s) {
  return bipoint_element(bn_curvegen, curvepoint_fp_double, s);
}

template <>
TwistBipoint group_element<TwistBipoint>(const Scalar& s) {
  return bipoint_element(bn_twistgen, twistpoint_fp2_double, s);
}

// The kit's G1 and G2 records, which are summed in place: component 0 of the
// pairs above.
template <>
curvepoint_fp_struct group_element<curvepoint_fp_struct>(const Scalar& s) {
  return group_element<CurveBipoint>(s)[0][0];
}

template <>
twistpoint_fp2_struct group_element<twistpoint_fp2_struct>(const Scalar& s) {
  return group_element<TwistBipoint>(s)[0][0];
}

// The value an element computes and compares as: a record as the pair of
// which it is both components, a value type as itself.
CurveBipoint as_value(const curvepoint_fp_struct& p) { return {&p, &p}; }
TwistBipoint as_value(const twistpoint_fp2_struct& p) { return {&p, &p}; }
template <class Value>
Value as_value(const Value& v) {
  return v;
}

// Points made from seeds 1, 2, ...: distinct, non-affine, the first one at
// infinity.
template <class Element>
std::vector<Element> elements(std::size_t k) {
  std::vector<Element> points;
  for (std::size_t i = 0; i < k; ++i) points.push_back(group_element<Element>(Scalar(mpz_class(i ? i * 7919 : 0))));
  return points;
}

// Whether the multi-scalar multiplication's result is the sum of the value
// types' multiples, points[i] * t.values[i].
template <class Element>
bool is_sum_of_multiples(const Element& result, const std::vector<Element>& points, const Terms& t) {
  auto sum = as_value(group_element<Element>(Scalar(mpz_class(0))));
  for (std::size_t i = 0; i < points.size(); ++i) sum = sum + as_value(points[i]) * t.values[i];
  return as_value(result) == sum;
}

template <class Element>
class MultiScalarTest : public ::testing::Test {
 protected:
  void TearDown() override { set_thread_limit(std::thread::hardware_concurrency()); }
};

using Elements = ::testing::Types<Curvepoint, CurveBipoint, TwistBipoint, curvepoint_fp_struct, twistpoint_fp2_struct>;
TYPED_TEST_SUITE(MultiScalarTest, Elements);

TYPED_TEST(MultiScalarTest, MatchesSumOfMultiples) {
  for (const std::size_t k : {0u, 1u, 5u, 40u}) {
    SCOPED_TRACE(k);
    const std::vector<TypeParam> points = elements<TypeParam>(k);
    const Terms t(k, 21 + k);
    EXPECT_TRUE(is_sum_of_multiples(multi_scalar_mul(std::span<const TypeParam>(points), t.kit), points, t));
  }
}

// Over 1, 2 and 3 threads the terms are split into different ranges, and
// the sum is the same point; one point short, the terms are refused there
// too.
TYPED_TEST(MultiScalarTest, ThreadsGiveTheSameSum) {
  const std::size_t k = 3 * 1024 + 5;
  const std::vector<TypeParam> points = elements<TypeParam>(k);
  const Terms t(k, 22);
  const TypeParam plain = multi_scalar_mul(std::span<const TypeParam>(points), t.kit);
  EXPECT_TRUE(is_sum_of_multiples(plain, points, t));
  for (const std::size_t threads : {1u, 2u, 3u}) {
    set_thread_limit(threads);
    const TypeParam threaded = multi_scalar_mul(std::span<const TypeParam>(points), t.kit, MsmThreads::library);
    EXPECT_TRUE(as_value(threaded) == as_value(plain)) << threads;
  }
  EXPECT_THROW(multi_scalar_mul(std::span<const TypeParam>(points).first(k - 1), t.kit, MsmThreads::library),
               std::invalid_argument);
}

TYPED_TEST(MultiScalarTest, LengthsMustMatch) {
  const std::vector<TypeParam> points = elements<TypeParam>(3);
  const Terms t(2, 23);
  EXPECT_THROW(multi_scalar_mul(std::span<const TypeParam>(points), t.kit), std::invalid_argument);
  EXPECT_THROW(multi_scalar_mul(std::span<const TypeParam>(points), t.kit, MsmThreads::library), std::invalid_argument);
}

}  // namespace
