/*
 * Tests single curve points: ordering, equality and hashing across Jacobian forms, the group law,
 * and the byte form in both directions. Points are built as known multiples of the generator g, so
 * expected results reduce to arithmetic on scalars modulo n. in_form and infinity_over_g produce
 * other representations of the same point, which the tests use to show that results depend on the
 * point and not on its stored coordinates.
 */
#include "kavori/bgn/curvepoint.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/bgn/types_support.hpp"
#include "tests/vectors.hpp"

using namespace kavori;

namespace {

using types_support::n;
using types_support::p;
using types_support::value_bytes;

const Curvepoint g(bn_curvegen);

Curvepoint times(const mpz_class& k) { return g * Scalar(k); }

// The same point in another Jacobian form.
Curvepoint in_form(const Curvepoint& a, const mpz_class& lambda) {
  // lambda must not be zero modulo p, or a finite point would become infinity.
  const curvepoint_fp_struct q = types_support::rescaled(*a.point(), lambda);
  return Curvepoint(&q);
}

std::string bytes_of(const Curvepoint& a) {
  std::ostringstream out;
  out << a;
  return out.str();
}

// The point at infinity with the affine coordinates of g still stored.
Curvepoint infinity_over_g() {
  curvepoint_fp_struct q = *bn_curvegen;
  // Only z decides that a point is infinity, so x and y are deliberately left as they are.
  fpe_setzero(&q.m_z);
  return Curvepoint(&q);
}

TEST(CurvepointTest, InfinityIsTheLeastPointWhateverItsCoordinates) {
  const Curvepoint infinity, shadow = infinity_over_g();
  // Both representations of infinity go through the same checks, against finite points in affine
  // and other forms.
  for (const Curvepoint& o : {infinity, shadow}) {
    EXPECT_EQ(o, infinity);
    EXPECT_FALSE(o < infinity);
    EXPECT_EQ(CurvepointHash()(o), 0u);
    for (const Curvepoint& a : {g, in_form(g, 5), times(n - 1)}) {
      EXPECT_NE(o, a);
      EXPECT_NE(a, o);
      EXPECT_TRUE(o < a);
      EXPECT_FALSE(a < o);
      EXPECT_TRUE(a > o);
      EXPECT_TRUE(o <= a);
      EXPECT_FALSE(o >= a);
    }
  }
}

// Points listed in ascending order: x(-g) = x(g) = 1 with y 2 < p - 2, then by
// x: x(2g) = 0x08fb..., x(5g) = 0x1f87..., x(3g) = 0x6b0c....
TEST(CurvepointTest, OrderEqualityAndHashAgreeAcrossProjectiveForms) {
  const std::vector<Curvepoint> ascending = {Curvepoint(), times(n - 1), g, times(2), times(5), times(3)};
  struct Entry {
    Curvepoint point;
    // The index in the ascending list. Entries with the same rank are the same point, which makes
    // rank comparison the reference for the six operators.
    size_t rank;
  };
  std::vector<Entry> entries;
  for (size_t r = 0; r < ascending.size(); ++r) {
    // Each of the six points appears in four forms, giving 24 entries and 576 ordered pairs,
    // including each entry with itself.
    Curvepoint affine = ascending[r];
    affine.make_affine();
    entries.push_back({affine, r});
    entries.push_back({in_form(ascending[r], 2), r});
    entries.push_back({in_form(ascending[r], p - 1), r});
    entries.push_back({in_form(ascending[r], mpz_class("123456789abcdef0123456789abcdef", 16)), r});
  }
  for (const Entry& a : entries) {
    for (const Entry& b : entries) {
      SCOPED_TRACE(testing::Message() << "ranks " << a.rank << ", " << b.rank);
      EXPECT_EQ(a.point == b.point, a.rank == b.rank);
      EXPECT_EQ(a.point != b.point, a.rank != b.rank);
      EXPECT_EQ(a.point < b.point, a.rank < b.rank);
      EXPECT_EQ(a.point > b.point, a.rank > b.rank);
      EXPECT_EQ(a.point <= b.point, a.rank <= b.rank);
      EXPECT_EQ(a.point >= b.point, a.rank >= b.rank);
      // Equal points must hash alike, but unequal ones may collide, so nothing is asked of other
      // pairs here.
      if (a.rank == b.rank) {
        EXPECT_EQ(CurvepointHash()(a.point), CurvepointHash()(b.point));
      }
    }
  }
  // Rules out a hash that returns one constant, which the loop above would accept.
  EXPECT_EQ(std::set<size_t>({CurvepointHash()(g), CurvepointHash()(times(2)), CurvepointHash()(times(3))}).size(), 3u);
}

TEST(CurvepointTest, ComparisonsLeaveTheirOperandsUnchanged) {
  const Curvepoint a = in_form(times(2), 3), b = in_form(times(3), 7);
  // Taken before the comparisons, to keep the original z for the check below.
  const Curvepoint a_copy = a, b_copy = b;
  (void)(a < b);
  (void)(a == b);
  (void)CurvepointHash()(a);
  (void)bytes_of(b);
  EXPECT_TRUE(fpe_iseq(&a.point()->m_z, &a_copy.point()->m_z));
  EXPECT_TRUE(fpe_iseq(&b.point()->m_z, &b_copy.point()->m_z));
  // Confirms that a was not affine to begin with; otherwise a comparison that normalised its
  // operand would leave no trace.
  EXPECT_FALSE(fpe_isone(&a.point()->m_z));
}

TEST(CurvepointTest, GroupLaw) {
  const Curvepoint infinity;
  const Curvepoint two = times(2);
  EXPECT_EQ(g + g, two);
  // The same point under a different z: the sum must recognise it and double, as the general
  // addition formula fails for equal points.
  EXPECT_EQ(g + in_form(g, 11), two);
  EXPECT_EQ(two + times(3), times(5));
  EXPECT_EQ(times(3) + in_form(two, 4), times(5));
  EXPECT_EQ(g + times(n - 1), infinity);
  EXPECT_EQ(infinity + g, g);
  EXPECT_EQ(g + infinity, g);
  EXPECT_EQ(infinity + infinity, infinity);
  EXPECT_EQ(g * Scalar(), infinity);
  EXPECT_EQ(g * Scalar(mpz_class(1)), g);
  EXPECT_EQ(times(n), infinity);
  // Scalars act modulo the group order, so n + 2 gives the same point as 2.
  EXPECT_EQ(times(n + 2), two);
  EXPECT_EQ(in_form(g, 9) * Scalar(mpz_class(3)), times(3));
  EXPECT_EQ(infinity * Scalar(mpz_class(12345)), infinity);
}

TEST(CurvepointTest, MakeAffine) {
  Curvepoint a = in_form(times(3), 6);
  a.make_affine();
  EXPECT_TRUE(fpe_isone(&a.point()->m_z));
  EXPECT_EQ(a, times(3));
  // Normalising divides by z, which infinity does not allow, so its z has to stay zero.
  Curvepoint o = infinity_over_g();
  o.make_affine();
  EXPECT_TRUE(fpe_iszero(&o.point()->m_z));
}

TEST(CurvepointTest, ByteFormOfTheGenerator) {
  // g is the affine point (1, p - 2), written as x, y and z with 32 bytes each.
  EXPECT_EQ(bytes_of(g), value_bytes(1) + value_bytes(p - 2) + value_bytes(1));
  EXPECT_EQ(bytes_of(in_form(g, 3)), bytes_of(g));
}

TEST(CurvepointTest, ByteFormRoundTrips) {
  for (const Curvepoint& a : {Curvepoint(), in_form(times(2), 5), times(n - 1), infinity_over_g()}) {
    std::stringstream stream;
    stream << a;
    ASSERT_EQ(stream.str().size(), 96u);
    // An unrelated starting value, so a read that left the target alone would fail the comparison.
    Curvepoint back = times(7);
    ASSERT_TRUE(stream >> back);
    EXPECT_EQ(back, a);
    EXPECT_EQ(bytes_of(back), bytes_of(a));
    // The written form is affine, so a finite point comes back with z = 1 whatever form it had
    // before.
    if (a != Curvepoint()) {
      EXPECT_TRUE(fpe_isone(&back.point()->m_z));
    }
  }
}

// Infinity has one byte form: any x and y below p with z = 0 read as the
// point at infinity, are stored as the library's own infinity and written as
// x = y = 1, z = 0, like every other infinity.
TEST(CurvepointTest, EveryInfinityHasOneByteForm) {
  const std::string canonical = value_bytes(1) + value_bytes(1) + value_bytes(0);
  EXPECT_EQ(bytes_of(Curvepoint()), canonical);
  EXPECT_EQ(bytes_of(infinity_over_g()), canonical);
  for (const std::string& x_y : {value_bytes(5) + value_bytes(7), value_bytes(p - 1) + value_bytes(0),
                                 value_bytes(1) + value_bytes(1)}) {
    // The target starts finite with other coordinates, so the checks on x and y show that the read
    // stored them.
    Curvepoint back = times(3);
    std::istringstream in(x_y + value_bytes(0));
    ASSERT_TRUE(in >> back);
    EXPECT_EQ(back, Curvepoint());
    EXPECT_TRUE(fpe_isone(&back.point()->m_x));
    EXPECT_TRUE(fpe_isone(&back.point()->m_y));
    EXPECT_EQ(bytes_of(back), canonical);
  }
}

// Affine coordinates are X / z^2 and Y / z^3, so here x = 4 / 4 = 1 and y = 8 (p - 2) / 8 = p - 2.
TEST(CurvepointTest, InputAcceptsAnyJacobianForm) {
  // (4, 8 * (p - 2), 2) is g with z = 2.
  std::istringstream in(value_bytes(4) + value_bytes(8 * (p - 2) % p) + value_bytes(2));
  Curvepoint back;
  ASSERT_TRUE(in >> back);
  EXPECT_EQ(back, g);
}

TEST(CurvepointTest, InputRejectsInvalidPointsAndKeepsTheTarget) {
  const std::string one = value_bytes(1);
  const std::string good = bytes_of(times(2));
  // In order: a point off the curve, since 3^2 = 9 but 1 + 3 = 4; an x of p + 1, which would give
  // g if it were reduced; a y of p, out of range even at infinity; a z of p, which would reduce to
  // 0 and pass as infinity; then input short of one byte, without z, and empty.
  const std::vector<std::string> bad = {
      one + value_bytes(3) + one,
      value_bytes(p + 1) + value_bytes(p - 2) + one,
      one + value_bytes(p) + value_bytes(0),
      one + value_bytes(p - 2) + value_bytes(p),
      good.substr(0, 95),
      good.substr(0, 64),
      std::string(),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // Finite and not affine, so the comparison after the failed read covers a target in general
    // form.
    Curvepoint target = in_form(times(3), 2);
    std::istringstream in(bad[i]);
    in >> target;
    EXPECT_TRUE(in.fail()) << i;
    EXPECT_EQ(target, times(3)) << i;
  }
}

TEST(CurvepointTest, ReferenceMultiplesOfTheGenerator) {
  int lines = 0;
  for (const kavori_test::VectorRecord& r : kavori_test::read_reference_vectors()) {
    if (r.kind != "g1") continue;
    ++lines;
    // Fields 1 and 2 hold the affine x and y, completed here with z = 1; field 0 is the scalar in
    // hexadecimal. Reading the point through the stream also checks that it lies on the curve.
    std::istringstream in(types_support::word_bytes(kavori_test::hex_to_words(r.fields[1])) +
                          types_support::word_bytes(kavori_test::hex_to_words(r.fields[2])) + value_bytes(1));
    Curvepoint expected;
    ASSERT_TRUE(in >> expected) << r.fields[0];
    EXPECT_EQ(times(mpz_class(r.fields[0], 16)), expected) << r.fields[0];
  }
  // Fails when no g1 record was found, since the loop would then have compared nothing.
  EXPECT_GT(lines, 0);
}

}  // namespace
