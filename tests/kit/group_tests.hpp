// Tests shared by G1 and G2: reference vectors, the group law in every case,
// and scalar multiplication against plain double-and-add. A group is described
// by a traits struct G with the kit's operations (set, setneutral, dbl, add,
// neg, makeaffine, mul, oncurve, iseq), its generator, the coordinate comparison
// coord_eq, the name of its reference records (kind) and words(), which appends
// the plain words of the affine coordinates in the order of those records.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "kavori/kit/constants.hpp"
#include "tests/vectors.hpp"

using namespace kavori;

namespace kavori_test {

using words_t = std::array<uint64_t, 4>;

template <class G>
using point_t = typename G::point;

template <class G>
bool is_infinity(const point_t<G>& p) {
  point_t<G> neutral;
  G::setneutral(&neutral);
  return G::coord_eq(&p.m_z, &neutral.m_z);
}

// Equality of the points, whatever their Jacobian representations.
template <class G>
bool same_point(const point_t<G>& a, const point_t<G>& b) {
  if (is_infinity<G>(a) || is_infinity<G>(b)) return is_infinity<G>(a) && is_infinity<G>(b);
  point_t<G> x = a, y = b;
  G::makeaffine(&x);
  G::makeaffine(&y);
  return G::coord_eq(&x.m_x, &y.m_x) && G::coord_eq(&x.m_y, &y.m_y);
}

// k * p by plain double-and-add from the most significant bit.
template <class G>
point_t<G> reference_mul(const point_t<G>& p, const words_t& k) {
  point_t<G> r;
  G::setneutral(&r);
  for (int bit = 255; bit >= 0; --bit) {
    G::dbl(&r, &r);
    if ((k[bit / 64] >> (bit % 64)) & 1) G::add(&r, &r, &p);
  }
  return r;
}

template <class G>
point_t<G> times(const point_t<G>& p, const words_t& k) {
  point_t<G> r;
  G::mul(&r, &p, k.data());
  return r;
}

template <class G>
point_t<G> generator() {
  point_t<G> g;
  G::set(&g, G::generator);
  return g;
}

inline words_t words_of(const scalar_t k) { return {k[0], k[1], k[2], k[3]}; }

// Scalars where splitting, recoding or reduction modulo n could go wrong.
inline std::vector<words_t> edge_scalars() {
  const words_t n = words_of(bn_n);
  words_t n_minus_1 = n, n_plus_1 = n, n_times_2_low = n;
  n_minus_1[0] -= 1;
  n_plus_1[0] += 1;
  for (int i = 3; i > 0; --i) n_times_2_low[i] = n[i] << 1 | n[i - 1] >> 63;
  n_times_2_low[0] = n[0] << 1;  // 2n mod 2^256
  std::vector<words_t> ks = {{0, 0, 0, 0},
                             {1, 0, 0, 0},
                             {2, 0, 0, 0},
                             {3, 0, 0, 0},
                             {31, 0, 0, 0},
                             {0, 1, 0, 0},
                             {~0ULL, ~0ULL, 0, 0},
                             {0, 0, 1, 0},
                             n_minus_1,
                             n,
                             n_plus_1,
                             n_times_2_low,
                             words_of(bn_glv_lambda),
                             words_of(bn_p),
                             {~0ULL, ~0ULL, ~0ULL, ~0ULL}};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 12; ++i) ks.push_back({rng(), rng(), rng(), rng()});
  return ks;
}

template <class G>
class GroupTest : public ::testing::Test {};

TYPED_TEST_SUITE_P(GroupTest);

// Every reference record k * g of this group, affine, word for word.
TYPED_TEST_P(GroupTest, ReproducesReferenceMultiples) {
  using G = TypeParam;
  int records = 0;
  for (const VectorRecord& record : read_reference_vectors()) {
    if (record.kind != G::kind) continue;
    ++records;
    point_t<G> p = times<G>(generator<G>(), hex_to_words(record.fields[0]));
    G::makeaffine(&p);
    std::vector<words_t> coords;
    G::words(coords, p);
    ASSERT_EQ(coords.size() + 1, record.fields.size());
    for (size_t i = 0; i < coords.size(); ++i)
      EXPECT_EQ(coords[i], hex_to_words(record.fields[i + 1])) << G::kind << " " << record.fields[0] << " field " << i;
  }
  EXPECT_GT(records, 0);
}

// Every case of the addition: opposite, equal (in different representations),
// infinity on either side, mixed against general, and in place.
TYPED_TEST_P(GroupTest, AdditionCoversEveryCase) {
  using G = TypeParam;
  const point_t<G> g = generator<G>();
  point_t<G> o, p, q, minus_p, p_affine, sum, other;
  G::setneutral(&o);
  G::dbl(&p, &g);  // 2g, z != 1
  G::add(&q, &p, &g);  // 3g, z != 1
  G::neg(&minus_p, &p);
  p_affine = p;
  G::makeaffine(&p_affine);
  EXPECT_TRUE(G::oncurve(&p_affine));

  G::add(&sum, &p, &minus_p);
  EXPECT_TRUE(is_infinity<G>(sum));
  G::add(&sum, &minus_p, &p_affine);
  EXPECT_TRUE(is_infinity<G>(sum));
  G::add(&sum, &p, &o);
  EXPECT_TRUE(same_point<G>(sum, p));
  G::add(&sum, &o, &p);
  EXPECT_TRUE(same_point<G>(sum, p));
  G::add(&sum, &o, &o);
  EXPECT_TRUE(is_infinity<G>(sum));
  G::dbl(&sum, &o);
  EXPECT_TRUE(is_infinity<G>(sum));
  G::neg(&sum, &o);
  EXPECT_TRUE(is_infinity<G>(sum));

  point_t<G> twice;
  G::dbl(&twice, &p);
  for (const point_t<G>* b : {&p, &p_affine}) {
    G::add(&sum, &p, b);
    EXPECT_TRUE(same_point<G>(sum, twice));
    G::add(&sum, b, &p_affine);
    EXPECT_TRUE(same_point<G>(sum, twice));
  }
  EXPECT_TRUE(same_point<G>(twice, times<G>(g, {4, 0, 0, 0})));

  // Mixed (one operand with z = 1) against general addition, both orders.
  G::add(&sum, &q, &p);
  G::add(&other, &q, &p_affine);
  EXPECT_TRUE(same_point<G>(sum, other));
  G::add(&other, &p_affine, &q);
  EXPECT_TRUE(same_point<G>(sum, other));
  EXPECT_TRUE(same_point<G>(sum, times<G>(g, {5, 0, 0, 0})));
  EXPECT_TRUE(G::oncurve(&sum));

  // In place, and an affine sum of two affine points.
  other = q;
  G::add(&other, &other, &p);
  EXPECT_TRUE(same_point<G>(sum, other));
  G::add(&other, &p_affine, &g);
  EXPECT_TRUE(same_point<G>(other, q));

  // The affine form is the same point with z = 1; infinity stays.
  point_t<G> neutral = o;
  G::makeaffine(&neutral);
  EXPECT_TRUE(is_infinity<G>(neutral));
  G::add(&sum, &p_affine, &minus_p);
  EXPECT_TRUE(is_infinity<G>(sum));
}

// scalarmult against double-and-add for affine and non-affine bases (the
// generator, which has a table of its own, its negative, which shares its x,
// and the generator in Jacobian form, which does not take the table), in
// place too; n times a point and k times infinity give infinity.
TYPED_TEST_P(GroupTest, ScalarMultMatchesDoubleAndAdd) {
  using G = TypeParam;
  const point_t<G> g = generator<G>();
  point_t<G> g3, minus_g, g_jacobian;
  G::add(&g3, &g, &g);
  G::add(&g3, &g3, &g);
  G::neg(&minus_g, &g);
  G::add(&g_jacobian, &g3, &minus_g);
  G::add(&g_jacobian, &g_jacobian, &minus_g);
  for (const point_t<G>& base : {g, minus_g, g_jacobian, g3}) {
    for (const words_t& k : edge_scalars()) {
      const point_t<G> expected = reference_mul<G>(base, k);
      const point_t<G> got = times<G>(base, k);
      EXPECT_TRUE(same_point<G>(got, expected)) << k[3] << " " << k[2] << " " << k[1] << " " << k[0];
      EXPECT_TRUE(G::oncurve(&got));
    }
  }
  EXPECT_TRUE(is_infinity<G>(times<G>(g3, words_of(bn_n))));
  EXPECT_TRUE(is_infinity<G>(times<G>(g3, {0, 0, 0, 0})));
  point_t<G> in_place = g3;
  G::mul(&in_place, &in_place, bn_glv_lambda);
  EXPECT_TRUE(same_point<G>(in_place, reference_mul<G>(g3, words_of(bn_glv_lambda))));
  point_t<G> o;
  G::setneutral(&o);
  EXPECT_TRUE(is_infinity<G>(times<G>(o, {~0ULL, 5, 6, 7})));
}

// oncurve accepts points of the curve in any representation and infinity
// with any x and y, and rejects a changed coordinate.
TYPED_TEST_P(GroupTest, OncurveAcceptsAndRejects) {
  using G = TypeParam;
  const point_t<G> g = generator<G>();
  point_t<G> p;
  G::dbl(&p, &g);
  EXPECT_TRUE(G::oncurve(&g));
  EXPECT_TRUE(G::oncurve(&p));
  point_t<G> bad = p;
  bad.m_y = g.m_x;
  EXPECT_FALSE(G::oncurve(&bad));
  bad = p;
  bad.m_z = g.m_z;
  EXPECT_FALSE(G::oncurve(&bad));
  point_t<G> infinity = p;
  infinity.m_z = point_t<G>{}.m_z;
  EXPECT_TRUE(G::oncurve(&infinity));
}

// iseq compares points, not representations: the same point with different
// z is equal, a point and its negative (same x) or another multiple are not,
// and points at infinity equal each other whatever their x and y (a zeroed
// record too), never a finite point.
TYPED_TEST_P(GroupTest, IseqComparesPointsNotRepresentations) {
  using G = TypeParam;
  const point_t<G> g = generator<G>();
  point_t<G> p, p_affine, p_other, minus_p, q, o, infinity;
  G::dbl(&p, &g);  // 2g, z != 1
  p_affine = p;
  G::makeaffine(&p_affine);
  G::add(&q, &p, &g);  // 3g
  G::neg(&minus_p, &g);
  G::add(&p_other, &q, &minus_p);  // 2g again, another z
  G::neg(&minus_p, &p);
  G::setneutral(&o);
  infinity = p;
  infinity.m_z = o.m_z;
  const point_t<G> zero{};  // a zeroed record: infinity with x = y = 0
  struct Case {
    const point_t<G>* a;
    const point_t<G>* b;
    bool equal;
  };
  int case_index = 0;
  for (const Case& c : std::vector<Case>{{&p, &p, true},
                                         {&p, &p_affine, true},
                                         {&p_other, &p, true},
                                         {&p_affine, &p_other, true},
                                         {&p, &minus_p, false},
                                         {&p_affine, &minus_p, false},
                                         {&p, &q, false},
                                         {&g, &p_affine, false},
                                         {&o, &infinity, true},
                                         {&o, &p, false},
                                         {&p, &o, false},
                                         {&infinity, &p_affine, false},
                                         {&p_affine, &infinity, false},
                                         {&zero, &o, true},
                                         {&zero, &p, false},
                                         {&p_affine, &zero, false}}) {
    SCOPED_TRACE(testing::Message() << "case " << case_index++);
    EXPECT_EQ(G::iseq(c.a, c.b), c.equal ? 1 : 0);
    EXPECT_EQ(G::iseq(c.b, c.a), c.equal ? 1 : 0);
  }
}

REGISTER_TYPED_TEST_SUITE_P(GroupTest, ReproducesReferenceMultiples, AdditionCoversEveryCase,
                            ScalarMultMatchesDoubleAndAdd, OncurveAcceptsAndRejects,
                            IseqComparesPointsNotRepresentations);

}  // namespace kavori_test
