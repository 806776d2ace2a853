// GroupElement in each of the three groups: the group law against scalar
// arithmetic mod n, equality across projective forms, and mixing groups.
#include "kavori/proof/group_element.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <vector>

using namespace kavori;

namespace kavori {

// How a group reads in the test list.
void PrintTo(Group group, std::ostream* out) { *out << (group == Group::g1 ? "G1" : group == Group::g2 ? "G2" : "GT"); }

}  // namespace kavori

namespace {

class GroupElementTest : public testing::TestWithParam<Group> {};

TEST_P(GroupElementTest, LawAgreesWithScalarsModN) {
  const GroupElement g = GroupElement::generator(GetParam());
  const ScalarModN x = ScalarModN::random(), y = ScalarModN::random();
  EXPECT_EQ(g * x + g * y, g * (x + y));
  EXPECT_EQ(g * x - g * y, g * (x - y));
  EXPECT_EQ((g * x) * y, g * (x * y));
  EXPECT_EQ(g * x + -(g * x), GroupElement::identity(GetParam()));
  EXPECT_TRUE((g * ScalarModN()).is_identity());
  EXPECT_FALSE(g.is_identity());
  EXPECT_NE(g * x, g * (x + ScalarModN(1)));
  EXPECT_NE(g * x, -(g * x));
  EXPECT_NE(g * x, GroupElement::identity(GetParam()));
  EXPECT_EQ(GroupElement::identity(GetParam()) + g, g);
}

TEST_P(GroupElementTest, EqualityIgnoresTheProjectiveForm) {
  const GroupElement g = GroupElement::generator(GetParam());
  std::vector<GroupElement> values;
  for (int i = 0; i < 4; ++i) values.push_back(g * ScalarModN::random());
  values.push_back(GroupElement::identity(GetParam()));
  std::vector<GroupElement> affine = values;
  make_affine_all(affine);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(affine[i], values[i]) << i;
    GroupElement one = values[i];
    one.make_affine();
    EXPECT_EQ(one, values[i]) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(affine[j], values[i]) << i << " " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupElementTest, testing::Values(Group::g1, Group::g2, Group::gt));

// (x, y) and (beta x, y), beta a cube root of 1, share y: equality must
// compare x too.
TEST(GroupElement, PointsWithOneYAreDistinct) {
  curvepoint_fp_struct p = bn_curvegen[0];
  fpe_mul(&p.m_x, &p.m_x, &bn_glv_beta);
  ASSERT_TRUE(curvepoint_fp_oncurve(&p));
  EXPECT_NE(GroupElement(p), GroupElement::generator(Group::g1));
}

TEST(GroupElement, GroupsDoNotMix) {
  const GroupElement g1 = GroupElement::generator(Group::g1), g2 = GroupElement::generator(Group::g2);
  EXPECT_NE(g1, g2);
  EXPECT_NE(GroupElement::identity(Group::g1), GroupElement::identity(Group::g2));
  EXPECT_THROW(g1 + g2, std::invalid_argument);
  EXPECT_THROW((void)g1.g2(), std::bad_variant_access);
  EXPECT_EQ(g1.group(), Group::g1);
  EXPECT_EQ(GroupElement::generator(Group::gt).group(), Group::gt);
  EXPECT_EQ(GroupElement(Curvepoint(bn_curvegen)).curvepoint(), Curvepoint(bn_curvegen));
}

}  // namespace
