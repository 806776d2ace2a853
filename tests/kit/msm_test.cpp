// Multi-scalar multiplication in G1 and G2 against the sum of single
// multiplications, for counts on both sides of the change of method and of
// several bucket widths, with the inputs that break bucket additions:
// infinity, zero scalars and scalars >= n, repeated points (P + P in a
// bucket), opposite points (P + (-P)) and terms that cancel.
#include "kavori/kit/msm.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/kit/group_tests.hpp"

using namespace kavori;

namespace kavori_test {

// Only the helpers of the shared group tests are used here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GroupTest);

namespace {

struct G1 {
  using point = curvepoint_fp_struct;
  static constexpr const point* generator = bn_curvegen;
  static constexpr auto neg = curvepoint_fp_neg;
  static constexpr auto setneutral = curvepoint_fp_setneutral, makeaffine = curvepoint_fp_makeaffine;
  static constexpr auto add = curvepoint_fp_add_vartime;
  static constexpr auto mul = curvepoint_fp_scalarmult_vartime;
  static constexpr auto msm = curvepoint_fp_msm_vartime;
  static constexpr auto coord_eq = fpe_iseq;
};

// The oracle is the generic multiplication, which does not split along psi.
struct G2 {
  using point = twistpoint_fp2_struct;
  static constexpr const point* generator = bn_twistgen;
  static constexpr auto neg = twistpoint_fp2_neg;
  static constexpr auto setneutral = twistpoint_fp2_setneutral, makeaffine = twistpoint_fp2_makeaffine;
  static constexpr auto add = twistpoint_fp2_add_vartime;
  static constexpr auto mul = twistpoint_fp2_scalarmult_vartime;
  static constexpr auto msm = twistpoint_fp2_msm_vartime;
  static constexpr auto coord_eq = fp2e_iseq;
};

// Counts around the change of method and the bucket widths.
const size_t counts[] = {0, 1, 2, 3, 7, 8, 33, 100, 1000, 5000};

template <class G>
struct terms {
  std::vector<point_t<G>> points;
  std::vector<words_t> scalars;

  void push(const point_t<G>& p, const words_t& k) {
    points.push_back(p);
    scalars.push_back(k);
  }

  point_t<G> msm() const {
    point_t<G> r;
    G::msm(&r, points.data(), reinterpret_cast<const scalar_t*>(scalars.data()), points.size());
    return r;
  }

  point_t<G> sum_of_multiples() const {
    point_t<G> r, term;
    G::setneutral(&r);
    for (size_t i = 0; i < points.size(); ++i) {
      G::mul(&term, &points[i], scalars[i].data());
      G::add(&r, &r, &term);
    }
    return r;
  }
};

// Distinct points of the group, a random start plus multiples of a random
// step, Jacobian with z != 1 and every third one affine.
template <class G>
class point_source {
 public:
  explicit point_source(std::mt19937_64& rng) : rng(rng) {
    G::mul(&current, G::generator, random_scalar().data());
    G::mul(&step, G::generator, random_scalar().data());
  }
  point_t<G> next() {
    G::add(&current, &current, &step);
    point_t<G> p = current;
    if (++made % 3 == 0) G::makeaffine(&p);
    return p;
  }
  words_t random_scalar() { return {rng(), rng(), rng(), rng()}; }

 private:
  std::mt19937_64& rng;
  point_t<G> current, step;
  int made = 0;
};

words_t n_minus(const words_t& s) {
  words_t r{};
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    r[i] = bn_n[i] - s[i] - borrow;
    borrow = bn_n[i] < s[i] || (bn_n[i] == s[i] && borrow);
  }
  return r;
}

// Term i follows pattern i mod 8: a random term; infinity; a zero scalar; the
// scalar n; the largest four-word scalar; the term before it again; the
// negated point before it with the same scalar; the point before it with n
// minus its scalar.
template <class G>
terms<G> edge_terms(size_t count, std::mt19937_64& rng) {
  point_source<G> source(rng);
  terms<G> t;
  point_t<G> infinity;
  G::setneutral(&infinity);
  const words_t top = {~0ULL, ~0ULL, ~0ULL, ~0ULL};
  for (size_t i = 0; i < count; ++i) {
    switch (i % 8) {
      case 1: t.push(infinity, source.random_scalar()); break;
      case 2: t.push(source.next(), {0, 0, 0, 0}); break;
      case 3: t.push(source.next(), words_of(bn_n)); break;
      case 4: t.push(source.next(), top); break;
      case 5: t.push(t.points[i - 1], t.scalars[i - 1]); break;
      case 6: {
        point_t<G> minus;
        G::neg(&minus, &t.points[i - 1]);
        t.push(minus, t.scalars[i - 1]);
        break;
      }
      case 7: t.push(t.points[i - 1], n_minus(t.scalars[i - 1])); break;
      default: t.push(source.next(), source.random_scalar()); break;
    }
  }
  return t;
}

template <class G>
class MsmTest : public ::testing::Test {};

using Groups = ::testing::Types<G1, G2>;
TYPED_TEST_SUITE(MsmTest, Groups);

TYPED_TEST(MsmTest, MatchesSumOfMultiples) {
  using G = TypeParam;
  std::mt19937_64 rng(11);
  for (const size_t count : counts) {
    SCOPED_TRACE(count);
    terms<G> random;
    point_source<G> source(rng);
    for (size_t i = 0; i < count; ++i) random.push(source.next(), source.random_scalar());
    EXPECT_TRUE(same_point<G>(random.msm(), random.sum_of_multiples()));
    const terms<G> edges = edge_terms<G>(count, rng);
    EXPECT_TRUE(same_point<G>(edges.msm(), edges.sum_of_multiples()));
  }
}

// Terms that cancel in pairs, (P, s) and (-P, s), one point repeated in many
// terms, and terms that are all zero: every bucket meets P + (-P) or P + P.
TYPED_TEST(MsmTest, CancellingAndRepeatedTerms) {
  using G = TypeParam;
  std::mt19937_64 rng(12);
  for (const size_t count : counts) {
    SCOPED_TRACE(count);
    point_source<G> source(rng);
    terms<G> cancelling, repeated, zero;
    for (size_t i = 0; i + 1 < count; i += 2) {
      const point_t<G> p = source.next();
      const words_t s = source.random_scalar();
      point_t<G> minus;
      G::neg(&minus, &p);
      cancelling.push(p, s);
      cancelling.push(minus, s);
    }
    const point_t<G> p = source.next();
    const words_t s = source.random_scalar();
    for (size_t i = 0; i < count; ++i) {
      repeated.push(p, i % 3 ? s : words_t{i, 0, 0, 0});
      zero.push(source.next(), words_of(bn_n));
    }
    EXPECT_TRUE(is_infinity<G>(cancelling.msm()));
    EXPECT_TRUE(is_infinity<G>(zero.msm()));
    EXPECT_TRUE(same_point<G>(repeated.msm(), repeated.sum_of_multiples()));
  }
}

// The result may be written over one of the points.
TYPED_TEST(MsmTest, ResultMayOverwriteAPoint) {
  using G = TypeParam;
  std::mt19937_64 rng(13);
  terms<G> t = edge_terms<G>(100, rng);
  const point_t<G> expected = t.sum_of_multiples();
  G::msm(&t.points[0], t.points.data(), reinterpret_cast<const scalar_t*>(t.scalars.data()), t.points.size());
  EXPECT_TRUE(same_point<G>(t.points[0], expected));
}

}  // namespace
}  // namespace kavori_test
