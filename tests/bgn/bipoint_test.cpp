/*
 * Tests bipoints, pairs of points on the curve or on the twist, for group law, equality, hashing
 * and the byte form. The typed suite runs the same tests on both kinds, with Group supplying what
 * differs between them. Expected values are built as known multiples of the generator, and in_form
 * changes the Jacobian representation without changing the points. The last tests are for the
 * twist alone: points outside the subgroup and reference multiples.
 */
#include "kavori/bgn/bipoint.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bgn/detail/print_helpers.hpp"
#include "tests/bgn/twist_point_outside_g2.hpp"
#include "tests/bgn/types_support.hpp"
#include "tests/vectors.hpp"

using namespace kavori;

namespace {

using types_support::n;
using types_support::p;
using types_support::value_bytes;

// Left undefined, so that a bipoint type without a specialisation fails to compile.
template <class B>
struct Group;

template <>
struct Group<CurveBipoint> {
  using Point = curvepoint_fp_struct;
  using Hash = CurveBipointHash;
  static const Point* generator() { return bn_curvegen; }
  // A base field element is one 32-byte value, against two for the twist's coordinates.
  static constexpr size_t coordinate_bytes = 32;
  static std::string one() { return value_bytes(1); }
  static std::string coordinate(const mpz_class& x) { return value_bytes(x); }
  static bool z_is_one(const Point& a) { return fpe_isone(&a.m_z); }
};

template <>
struct Group<TwistBipoint> {
  using Point = twistpoint_fp2_struct;
  using Hash = TwistBipointHash;
  static const Point* generator() { return bn_twistgen; }
  static constexpr size_t coordinate_bytes = 64;
  // A twist coordinate is written as two 32-byte values with the constant part second, so 1 is the
  // bytes of 0 followed by those of 1.
  static std::string one() { return value_bytes(0) + value_bytes(1); }
  static std::string coordinate(const mpz_class& x) { return value_bytes(0) + value_bytes(x); }
  static bool z_is_one(const Point& a) { return fp2e_isone(&a.m_z); }
};

template <class B>
class BipointTest : public testing::Test {
 protected:
  using G = Group<B>;
  using Point = typename G::Point;

  // (k0 * generator, k1 * generator) through the Scalar's kit overloads.
  static B pair(const mpz_class& k0, const mpz_class& k1) {
    B result;
    Scalar(k0).mult(result[0], G::generator());
    Scalar(k1).mult(result[1], G::generator());
    return result;
  }

  // The same bipoint with both components in other Jacobian forms.
  static B in_form(const B& a, const mpz_class& lambda) {
    const Point first = types_support::rescaled(*a[0], lambda);
    // The second component gets another factor, so code that used one z for both components would
    // fail. lambda must not be zero modulo p, which would turn finite points into infinity.
    const Point second = types_support::rescaled(*a[1], mpz_class(2 * lambda % p));
    return B(&first, &second);
  }

  static std::string bytes_of(const B& a) {
    std::ostringstream out;
    out << a;
    return out.str();
  }

  static void expect_rejected(const std::string& bytes) {
    // Both components are finite and differ from the rejected input, so writing even one of them
    // before the failure would be noticed.
    const B before = in_form(pair(3, 4), 2);
    B target = before;
    std::istringstream in(bytes);
    in >> target;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(target, before);
    EXPECT_EQ(bytes_of(target), bytes_of(before));
  }
};

using BipointTypes = testing::Types<CurveBipoint, TwistBipoint>;
TYPED_TEST_SUITE(BipointTest, BipointTypes);

TYPED_TEST(BipointTest, DefaultIsInfinityAndAbsorbsScalars) {
  using Hash = typename TestFixture::G::Hash;
  const TypeParam infinity;
  EXPECT_EQ(Hash()(infinity), 0u);
  // n - 1 is the largest reduced scalar; p - 1 lies beyond the group order.
  for (const mpz_class& s : {mpz_class(0), mpz_class(1), mpz_class(n - 1), mpz_class(p - 1)})
    EXPECT_EQ(infinity * Scalar(s), infinity);
}

TYPED_TEST(BipointTest, GroupLaw) {
  const TypeParam a = this->pair(2, 3), infinity;
  EXPECT_EQ(a + a, a * Scalar(mpz_class(2)));
  // Both operands are the same points with different z. The general addition formula breaks down
  // for equal points, so the sum must detect them by value and double.
  EXPECT_EQ(a + this->in_form(a, 5), this->pair(4, 6));
  EXPECT_EQ(a + this->pair(5, 7), this->pair(7, 10));
  EXPECT_EQ(a + infinity, a);
  // The multiples add up to n in both components: 2 + (n - 2) and 3 + (n - 3).
  EXPECT_EQ(a + this->pair(n - 2, n - 3), infinity);
  EXPECT_EQ(a * Scalar(), infinity);
  EXPECT_EQ(a * Scalar(mpz_class(1)), a);
  EXPECT_EQ(this->pair(1, 1) * Scalar(n), infinity);
  EXPECT_EQ(this->in_form(a, 9) * Scalar(mpz_class(10)), this->pair(20, 30));
}

TYPED_TEST(BipointTest, EqualityAndHashIgnoreTheProjectiveForm) {
  using Hash = typename TestFixture::G::Hash;
  const TypeParam a = this->pair(2, 3);
  for (const mpz_class& lambda : {mpz_class(2), mpz_class(p - 1), mpz_class("fedcba9876543210fedcba98765", 16)}) {
    const TypeParam b = this->in_form(a, lambda);
    // Makes sure that the forms really differ, as the comparisons below would otherwise prove
    // nothing.
    EXPECT_FALSE(TestFixture::G::z_is_one(*b[0]));
    EXPECT_EQ(a, b);
    EXPECT_EQ(Hash()(a), Hash()(b));
    EXPECT_TRUE(TypeParam::equal(a[1], b[1]));
    EXPECT_FALSE(TypeParam::equal(a[0], b[1]));
  }
  EXPECT_NE(a, this->pair(2, 4));
  EXPECT_NE(a, this->pair(1, 3));
  // Same points in swapped order: a bipoint is an ordered pair.
  EXPECT_NE(a, this->pair(3, 2));
  EXPECT_NE(Hash()(a), Hash()(this->pair(2, 4)));
  EXPECT_NE(a, this->pair(2, 0));

  // A component at infinity equals only infinity, whatever x and y it keeps.
  TypeParam shadow = a;
  // Only z is cleared, so the x and y of 3 times the generator stay behind and must not affect
  // equality or the hash.
  shadow[1]->m_z = TypeParam()[1]->m_z;
  EXPECT_EQ(shadow, this->pair(2, 0));
  EXPECT_EQ(Hash()(shadow), Hash()(this->pair(2, 0)));
}

TYPED_TEST(BipointTest, MakeAffine) {
  // One finite and one infinite component: infinity has no inverse for its z and must come through
  // unchanged.
  TypeParam b = this->in_form(this->pair(5, 0), 3);
  b.make_affine();
  EXPECT_TRUE(TestFixture::G::z_is_one(*b[0]));
  EXPECT_TRUE(TypeParam::equal(b[1], TypeParam()[1]));
  EXPECT_EQ(b, this->pair(5, 0));
}

TYPED_TEST(BipointTest, ByteFormRoundTrips) {
  // Two components of three coordinates each, so 192 bytes on the curve and 384 on the twist.
  const size_t size = 6 * TestFixture::G::coordinate_bytes;
  for (const TypeParam& a : {TypeParam(), this->in_form(this->pair(2, 3), 4), this->pair(0, n - 1)}) {
    std::stringstream stream;
    stream << a;
    ASSERT_EQ(stream.str().size(), size);
    // Starts from an unrelated value, so that a read which stored nothing cannot pass.
    TypeParam back = this->pair(8, 9);
    ASSERT_TRUE(stream >> back);
    EXPECT_EQ(back, a);
    EXPECT_EQ(this->bytes_of(back), stream.str());
  }
  const std::string written = this->bytes_of(this->in_form(this->pair(2, 3), 4));
  const size_t c = TestFixture::G::coordinate_bytes;
  // The z coordinates are the third and the sixth. Writing must normalise them to 1 although the
  // value was in another form.
  EXPECT_EQ(written.substr(2 * c, c), TestFixture::G::one());
  EXPECT_EQ(written.substr(5 * c, c), TestFixture::G::one());
}

// A component with z = 0 reads as infinity in the library's one form,
// whatever x and y it carries, and writes that form back.
TYPED_TEST(BipointTest, EveryInfinityHasOneByteForm) {
  using G = typename TestFixture::G;
  const std::string infinity = G::one() + G::one() + G::coordinate(0);
  const std::string junk = G::coordinate(5) + G::coordinate(7) + G::coordinate(0);
  const TypeParam a = this->pair(2, 3);
  const std::string finite = this->bytes_of(a).substr(0, 3 * G::coordinate_bytes);
  EXPECT_EQ(this->bytes_of(TypeParam()), infinity + infinity);
  // Two bipoints follow each other in one stream, with the junk infinity once as second and once
  // as first component. This also checks that a read stops exactly at the end of its bipoint.
  std::istringstream in(junk + finite + finite + junk);
  TypeParam first, second;
  ASSERT_TRUE(in >> first >> second);
  EXPECT_EQ(this->bytes_of(first), infinity + finite);
  EXPECT_EQ(this->bytes_of(second), finite + infinity);
  EXPECT_TRUE(G::z_is_one(*first[1]));
  EXPECT_EQ(first, this->pair(0, 2));
}

TYPED_TEST(BipointTest, InputRejectsInvalidComponentsAndKeepsTheTarget) {
  using G = typename TestFixture::G;
  const size_t c = G::coordinate_bytes;
  const std::string good = this->bytes_of(this->pair(5, 6));
  std::string off_curve = good;
  // Replaces the y of the second component, so the first one has already parsed when the error
  // appears.
  off_curve.replace(4 * c, c, G::coordinate(12345));
  std::string too_big = good;
  // Overwrites the last 32 bytes of the second component's x with p, which is the first value out
  // of range; for the twist that is the second half of the coordinate.
  too_big.replace(3 * c + c - 32, 32, value_bytes(p));
  std::string off_curve_by_z = good;  // (x, y, 2) with (x, y) affine on the curve
  off_curve_by_z.replace(2 * c, c, G::coordinate(2));
  // The last two forms stop one byte early and exactly between the two components.
  for (const std::string& bad : {off_curve, too_big, off_curve_by_z, good.substr(0, 6 * c - 1), good.substr(0, 3 * c)})
    this->expect_rejected(bad);
}

TEST(TwistBipointInputTest, RejectsTwistPointsOutsideG2) {
  const twistpoint_fp2_struct q = kavori_test::twist_point_outside_g2();
  // The point satisfies the curve equation, so a rejection can only come from the subgroup check.
  ASSERT_TRUE(twistpoint_fp2_oncurve(&q));
  ASSERT_FALSE(twistpoint_fp2_ingroup(&q));
  const TwistBipoint before(bn_twistgen, bn_twistgen);
  std::ostringstream out;
  out << Fp2e(&q.m_x) << Fp2e(&q.m_y) << Fp2e(&q.m_z);
  for (const std::string& bytes : {out.str() + out.str(), [&] {
         std::ostringstream first;
         first << before;
         // The first 192 bytes are one valid twist point, three coordinates of 64 bytes, which
         // leaves the bad point as the second component.
         return first.str().substr(0, 192) + out.str();
       }()}) {
    TwistBipoint target = before;
    std::istringstream in(bytes);
    in >> target;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(target, before);
  }
}

TEST(TwistBipointInputTest, ReferenceMultiplesOfTheGenerator) {
  // The second component is infinity and stays so under any scalar, so the first alone is compared
  // with the reference.
  const TwistBipoint base(bn_twistgen, TwistBipoint()[0]);
  int lines = 0;
  for (const kavori_test::VectorRecord& r : kavori_test::read_reference_vectors()) {
    if (r.kind != "g2") continue;
    ++lines;
    std::string bytes;
    for (size_t f = 1; f <= 4; ++f) bytes += types_support::word_bytes(kavori_test::hex_to_words(r.fields[f]));
    // Completes the affine x and y with z = 1, then adds six zero values as the second component,
    // which read as infinity because their z is 0.
    bytes += value_bytes(0) + value_bytes(1) + std::string(6 * 32, '\0');
    std::istringstream in(bytes);
    TwistBipoint expected;
    ASSERT_TRUE(in >> expected) << r.fields[0];
    EXPECT_EQ(base * Scalar(mpz_class(r.fields[0], 16)), expected) << r.fields[0];
  }
  // Without this count, a vector list with no g2 records would pass unnoticed.
  EXPECT_GT(lines, 0);
}

}  // namespace
