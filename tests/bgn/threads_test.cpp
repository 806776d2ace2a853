#include "kavori/bgn/threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kavori;

namespace {

class ThreadLimit : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override { kavori::set_thread_limit(GetParam()); }
  void TearDown() override { kavori::set_thread_limit(std::thread::hardware_concurrency()); }
};

TEST_P(ThreadLimit, EveryIndexRunsOnce) {
  for (std::size_t count : {0u, 1u, 7u, 1000u}) {
    std::vector<std::atomic<int>> hits(count);
    kavori::parallel_for(count, [&](std::size_t i) { hits[i]++; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(hits[i].load(), 1) << "index " << i << " of " << count;
  }
}

TEST_P(ThreadLimit, LowestFailingIndexWins) {
  for (std::size_t grain : {0u, 1u, 64u}) {
    try {
      kavori::parallel_for(
          500, [](std::size_t i) {
            if (i % 97 == 13) throw std::runtime_error(std::to_string(i));
          },
          grain);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "13");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadLimit, ::testing::Values(1, 4));

TEST(ThreadLimitValue, ZeroIsRefusedAndLimitIsKept) {
  kavori::set_thread_limit(3);
  EXPECT_THROW(kavori::set_thread_limit(0), std::invalid_argument);
  EXPECT_EQ(kavori::thread_limit(), 3u);
  kavori::set_thread_limit(std::thread::hardware_concurrency());
}

}  // namespace
