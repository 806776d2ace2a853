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

// Points made from seeds 1, 2, ...: distinct, non-affine, the first one at
// infinity.
template <class Value>
std::vector<Value> elements(std::size_t k) {
  std::vector<Value> points;
  for (std::size_t i = 0; i < k; ++i) points.push_back(group_element<Value>(Scalar(mpz_class(i ? i * 7919 : 0))));
  return points;
}

template <class Value>
Value expected_sum(const std::vector<Value>& points, const Terms& t) {
  Value sum = group_element<Value>(Scalar(mpz_class(0)));
  for (std::size_t i = 0; i < points.size(); ++i) sum = sum + points[i] * t.values[i];
  return sum;
}

template <class Value>
class MultiScalarTest : public ::testing::Test {
 protected:
  void TearDown() override { set_thread_limit(std::thread::hardware_concurrency()); }
};

using Values = ::testing::Types<Curvepoint, CurveBipoint, TwistBipoint>;
TYPED_TEST_SUITE(MultiScalarTest, Values);

TYPED_TEST(MultiScalarTest, MatchesSumOfMultiples) {
  for (const std::size_t k : {0u, 1u, 5u, 40u}) {
    SCOPED_TRACE(k);
    const std::vector<TypeParam> points = elements<TypeParam>(k);
    const Terms t(k, 21 + k);
    EXPECT_TRUE(multi_scalar_mul(std::span<const TypeParam>(points), t.kit) == expected_sum(points, t));
  }
}

// Over 1, 2 and 3 threads the terms are split into different ranges, and
// the sum is the same point.
TYPED_TEST(MultiScalarTest, ThreadsGiveTheSameSum) {
  const std::size_t k = 3 * 1024 + 5;
  const std::vector<TypeParam> points = elements<TypeParam>(k);
  const Terms t(k, 22);
  const TypeParam plain = multi_scalar_mul(std::span<const TypeParam>(points), t.kit);
  for (const std::size_t threads : {1u, 2u, 3u}) {
    set_thread_limit(threads);
    EXPECT_TRUE(multi_scalar_mul(std::span<const TypeParam>(points), t.kit, MsmThreads::library) == plain) << threads;
  }
}

TYPED_TEST(MultiScalarTest, LengthsMustMatch) {
  const std::vector<TypeParam> points = elements<TypeParam>(3);
  const Terms t(2, 23);
  EXPECT_THROW(multi_scalar_mul(std::span<const TypeParam>(points), t.kit), std::invalid_argument);
  EXPECT_THROW(multi_scalar_mul(std::span<const TypeParam>(points), t.kit, MsmThreads::library), std::invalid_argument);
}

// The kit's G1 and G2 records, which are summed in place, against the kit's
// own multiplications: on the calling thread, and in 1, 2 and 3 ranges.
template <class Point>
struct Records;

template <>
struct Records<curvepoint_fp_struct> {
  static constexpr const curvepoint_fp_struct* generator = bn_curvegen;
  static constexpr auto set_neutral = curvepoint_fp_setneutral;
  static constexpr auto mul = curvepoint_fp_scalarmult_vartime;
  static constexpr auto add = curvepoint_fp_add_vartime;
  static constexpr auto same = curvepoint_fp_iseq;
};

template <>
struct Records<twistpoint_fp2_struct> {
  static constexpr const twistpoint_fp2_struct* generator = bn_twistgen;
  static constexpr auto set_neutral = twistpoint_fp2_setneutral;
  static constexpr auto mul = twistpoint_fp2_scalarmult_g2_vartime;
  static constexpr auto add = twistpoint_fp2_add_vartime;
  static constexpr auto same = twistpoint_fp2_iseq;
};

template <class Point>
class MultiScalarRecordsTest : public ::testing::Test {
 protected:
  void TearDown() override { set_thread_limit(std::thread::hardware_concurrency()); }
};

using RecordTypes = ::testing::Types<curvepoint_fp_struct, twistpoint_fp2_struct>;
TYPED_TEST_SUITE(MultiScalarRecordsTest, RecordTypes);

TYPED_TEST(MultiScalarRecordsTest, MatchesSumOfMultiplesInEveryRange) {
  using R = Records<TypeParam>;
  const std::size_t k = 3 * 1024 + 5;
  const Terms t(k, 24);
  std::vector<TypeParam> points(k);
  TypeParam expected, term;
  R::set_neutral(&expected);
  for (std::size_t i = 0; i < k; ++i) {
    const scalar_t seed = {i * 104729 + 1, 0, 0, 0};
    R::mul(&points[i], R::generator, seed);
    R::mul(&term, &points[i], t.kit[i]);
    R::add(&expected, &expected, &term);
  }
  const TypeParam sum = multi_scalar_mul(std::span<const TypeParam>(points), t.kit);
  EXPECT_TRUE(R::same(&sum, &expected));
  for (const std::size_t threads : {1u, 2u, 3u}) {
    set_thread_limit(threads);
    const TypeParam threaded = multi_scalar_mul(std::span<const TypeParam>(points), t.kit, MsmThreads::library);
    EXPECT_TRUE(R::same(&threaded, &expected)) << threads;
  }
  EXPECT_THROW(multi_scalar_mul(std::span<const TypeParam>(points).first(k - 1), t.kit, MsmThreads::library),
               std::invalid_argument);
}

}  // namespace
