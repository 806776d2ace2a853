// DiscreteLogTable on G1 points: every value up to the limit is found, by
// the walk or by the giant steps, one past the limit is not, and a neutral
// generator finds only 0 without its counter drifting from its table.
#include <gtest/gtest.h>

#include <cstdint>

#include "kavori/bgn/discrete_log_table.hpp"

using namespace kavori;

namespace {

using PointTable = DiscreteLogTable<Curvepoint, CurvepointHash>;

Scalar value(std::uint64_t m) { return Scalar(mpz_class(static_cast<unsigned long>(m))); }

const Curvepoint& generator() {
  static const Curvepoint g = Curvepoint(bn_curvegen) * value(987654321);
  return g;
}

}  // namespace

TEST(DiscreteLogTable, EveryValueUpToTheLimitAndNoneBeyond) {
  // Baby steps computed (windows 0 and 5), hashed from the linear table
  // (40: it holds the 32 needed), or not needed (2000).
  for (std::uint64_t window : {0u, 5u, 40u, 2000u}) {
    PointTable table(generator());
    const std::uint64_t limit = 1000;
    Curvepoint multiple;
    for (std::uint64_t m = 0; m <= limit; ++m) {
      ASSERT_EQ(table.find(multiple, limit, window), m) << "window " << window;
      multiple = multiple + generator();
    }
    EXPECT_EQ(table.find(multiple, limit, window), std::nullopt);
    EXPECT_EQ(table.find(multiple, limit + 1, window), limit + 1);
    const std::uint64_t top = window < limit ? window : limit + 1;
    EXPECT_EQ(table.top(), top);
    EXPECT_EQ(table.size(), top + 1);
  }
}

TEST(DiscreteLogTable, LimitsAreCappedAt2To32) {
  PointTable table(generator());
  EXPECT_EQ(table.find(generator() * value(PointTable::max_limit), UINT64_MAX), PointTable::max_limit);
  EXPECT_EQ(table.find(generator() * value(PointTable::max_limit + 1), UINT64_MAX), std::nullopt);
}

TEST(DiscreteLogTable, NeutralGeneratorFindsOnlyZero) {
  PointTable table{Curvepoint()};
  EXPECT_EQ(table.find(Curvepoint(), 100), 0u);
  EXPECT_EQ(table.find(generator(), 100), std::nullopt);
  EXPECT_EQ(table.top(), 0u);
  EXPECT_EQ(table.size(), 1u);

  PointTable placeholder;
  EXPECT_EQ(placeholder.find(Curvepoint(), 100), std::nullopt);
  EXPECT_EQ(placeholder.size(), 0u);
}
