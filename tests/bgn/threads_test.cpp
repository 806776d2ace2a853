/*
 * Runs parallel loops under different thread limits and checks that a loop covers its range
 * exactly once and which failure it reports, then which limits are refused and how the core count
 * follows the affinity mask. The limit persists between calls, so the tests that change it end by
 * setting it to the number of available cores. The affinity test likewise puts back the mask it
 * narrows.
 */
#include "kavori/bgn/threads.hpp"

#include <gtest/gtest.h>
#include <sched.h>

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
  void TearDown() override { kavori::set_thread_limit(kavori::available_cores()); }
};

TEST_P(ThreadLimit, EveryIndexRunsOnce) {
  for (std::size_t count : {0u, 1u, 7u, 1000u}) {
    // The counters are atomic because indices may run on several threads at once. For count 0 the
    // vector is empty, so the body must not be called at all.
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
            // Six indices throw: 13, 110, 207, 304, 401 and 498. The caller must receive the
            // exception of 13 at each grain.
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

// Zero and limits beyond any machine (up to those whose grain arithmetic
// would wrap) are refused, the limit kept; the largest runs loops.
TEST(ThreadLimitValue, OutOfRangeIsRefusedAndLimitIsKept) {
  for (const std::size_t refused : {std::size_t(0), largestThreadLimit + 1, std::size_t(1) << 62,
                                    std::size_t(1) << 63, ~std::size_t(0)}) {
    SCOPED_TRACE(refused);
    // Set again each round, so a refused value that slipped through cannot affect the next one.
    kavori::set_thread_limit(3);
    EXPECT_THROW(kavori::set_thread_limit(refused), std::invalid_argument);
    EXPECT_EQ(kavori::thread_limit(), 3u);
  }
  kavori::set_thread_limit(largestThreadLimit);
  std::vector<std::atomic<int>> hits(100);
  kavori::parallel_for(hits.size(), [&](std::size_t i) { hits[i]++; });
  for (const auto& hit : hits) EXPECT_EQ(hit.load(), 1);
  kavori::set_thread_limit(kavori::available_cores());
}

// The affinity mask, not the machine, decides the available cores: pinned
// to one CPU of its mask the process counts one.
TEST(AvailableCores, FollowTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(kavori::available_cores(), static_cast<std::size_t>(CPU_COUNT(&before)));
  EXPECT_GE(kavori::machine_cores(), kavori::available_cores());
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Stored first, so that the full mask is back before the count is checked.
  const std::size_t pinned = kavori::available_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(pinned, 1u);
}

}  // namespace
