// scalar_setrandom: every draw below its bound, small bounds covered evenly,
// and the high bits of large bounds in use.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "kavori/kit/constants.hpp"

using namespace kavori;

namespace {

using words_t = std::array<uint64_t, 4>;

bool below(const words_t& a, const words_t& b) {
  for (int i = 3; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

words_t draw(const words_t& bound) {
  words_t r;
  scalar_setrandom(r.data(), bound.data());
  return r;
}

TEST(ScalarSetrandom, StaysBelowEveryBound) {
  const std::array<words_t, 7> bounds = {{{1, 0, 0, 0},
                                          {2, 0, 0, 0},
                                          {3, 0, 0, 0},
                                          {0, 1, 0, 0},
                                          {5, 1, 0, 0},
                                          {bn_n[0], bn_n[1], bn_n[2], bn_n[3]},
                                          {~0ULL, ~0ULL, ~0ULL, ~0ULL}}};
  for (const words_t& bound : bounds)
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(below(draw(bound), bound)) << bound[1] << " " << bound[0];
}

// 3000 draws below 10: each value about 300 times (6 standard deviations is
// 99 either way).
TEST(ScalarSetrandom, CoversASmallBoundEvenly) {
  std::map<uint64_t, int> counts;
  for (int i = 0; i < 3000; ++i) ++counts[draw({10, 0, 0, 0})[0]];
  ASSERT_EQ(counts.size(), 10u);
  for (const auto& [value, count] : counts) {
    EXPECT_LT(value, 10u);
    EXPECT_GT(count, 200) << value;
    EXPECT_LT(count, 400) << value;
  }
}

// Below n the top bit is set in about a ninth of the draws, below 2^65 the
// second word is 0 or 1 with even chances: the bytes reach every word.
TEST(ScalarSetrandom, UsesEveryWord) {
  int top_bit = 0, high_word = 0;
  for (int i = 0; i < 400; ++i) {
    top_bit += draw({bn_n[0], bn_n[1], bn_n[2], bn_n[3]})[3] >> 63;
    high_word += (int)draw({0, 2, 0, 0})[1];
  }
  EXPECT_GT(top_bit, 0);
  EXPECT_LT(top_bit, 400);
  EXPECT_GT(high_word, 0);
  EXPECT_LT(high_word, 400);
}

}  // namespace
