// The operation counters: what each BGN operation counts, and totals over
// threads.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/operation_counts.hpp"
#include "kavori/bgn/pairing.hpp"
#include "kavori/bgn/threads.hpp"

using namespace kavori;

using kavori::Operation;
using kavori::OperationCounts;

namespace {

// The tests compare differences between two snapshots, never absolute totals, so work counted by
// an earlier test does not disturb a later one.
class OperationCountsTest : public testing::Test {
 protected:
  // Without compiled-in counters the deltas would be empty and the comparisons would fail, so the
  // tests are skipped instead.
  void SetUp() override {
    if (!kavori::operation_counting()) GTEST_SKIP() << "counting is compiled out";
  }

  // What step counts, as name -> count for the kinds it touches.
  static std::map<std::string, std::uint64_t> counted(const std::function<void()>& step) {
    // The step must finish its work before it returns: what is counted after the second snapshot
    // is lost. Kinds with a zero delta stay out of the map, so comparing maps also shows that the
    // step counted nothing beyond the expected kinds.
    const OperationCounts before = kavori::operation_counts();
    step();
    const OperationCounts delta = kavori::operation_counts() - before;
    std::map<std::string, std::uint64_t> touched;
    for (std::size_t k = 0; k < kavori::operationKinds; ++k)
      if (delta.values[k] != 0) touched[kavori::operation_name(static_cast<Operation>(k))] = delta.values[k];
    return touched;
  }

  // Made once, during static initialisation, and shared by the tests of this suite.
  static inline BGN bgn;
};

}  // namespace

// The expected numbers follow from the shapes: a bipoint has two points, so multiplying it counts
// 2, and a pairing combines 2 * 2 components, so it counts 4 Miller loops and 4 final
// exponentiations. A sum of three products needs 3 * 4 = 12 Miller loops but still 4 final
// exponentiations, one for each component of the sum.
TEST_F(OperationCountsTest, EachOperationCountsWhatItAsksOfTheKit) {
  const Scalar three(mpz_class(3));
  CurveBipoint c;
  TwistBipoint t;
  bgn.encrypt(c, three);
  bgn.encrypt(t, three);
  // Holds 3 * 3 = 9, the plaintext that the GT decryption case expects.
  const Quadripoint q = bgn.homomorphic_multiplication_no_rerandomize(c, t);
  // Tabulated first, so that the decryptions below only look up.
  bgn.decrypt(c);
  bgn.decrypt(t);
  bgn.decrypt(q);
  const std::vector<CurveBipoint> row(3, c);
  const std::vector<PreparedTwistBipoint> prepared(3, PreparedTwistBipoint(t));
  using Counts = std::map<std::string, std::uint64_t>;
  const struct {
    const char* what;
    std::function<void()> step;
    Counts expected;
  } cases[] = {
      {"G1 encryption", [&] { bgn.encrypt(c, three); }, {{"g1_encryptions", 1}}},
      {"G2 encryption", [&] { bgn.encrypt(t, three); }, {{"g2_encryptions", 1}}},
      {"G1 re-randomisation", [&] { (void)bgn.rerandomize(c); }, {{"g1_rerandomizations", 1}}},
      {"G2 re-randomisation", [&] { (void)bgn.rerandomize(t); }, {{"g2_rerandomizations", 1}}},
      {"GT re-randomisation", [&] { (void)bgn.rerandomize(q); }, {{"gt_rerandomizations", 1}}},
      {"pairing", [&] { (void)pairing(c, t); }, {{"miller_loops", 4}, {"final_exponentiations", 4}}},
      {"sum of three products",
       [&] { (void)bgn.homomorphic_sum_of_products_no_rerandomize(row, prepared); },
       {{"miller_loops", 12}, {"final_exponentiations", 4}}},
      {"G1 multiplication", [&] { (void)(c * three); }, {{"g1_multiplications", 2}}},
      {"G2 multiplication", [&] { (void)(t * three); }, {{"g2_multiplications", 2}}},
      {"GT exponentiation", [&] { (void)(q * three); }, {{"gt_exponentiations", 4}}},
      // pi_1 and pi_2: four multiplications; pi_T's key component: the fold
      // of four powers and one more power; then a lookup.
      {"G1 decryption", [&] { EXPECT_EQ(bgn.decrypt(c), three); }, {{"g1_decryptions", 1}, {"g1_multiplications", 4}}},
      {"G2 decryption", [&] { EXPECT_EQ(bgn.decrypt(t), three); }, {{"g2_decryptions", 1}, {"g2_multiplications", 4}}},
      {"GT decryption",
       [&] { EXPECT_EQ(bgn.decrypt(q), Scalar(mpz_class(9))); },
       {{"gt_decryptions", 1}, {"gt_exponentiations", 5}}},
  };
  // The loop's c hides the ciphertext c, but the steps captured the ciphertext by reference before
  // the loop, so they still work on it.
  for (const auto& c : cases) EXPECT_EQ(counted(c.step), c.expected) << c.what;
}

TEST_F(OperationCountsTest, TotalsCoverEveryThreadAndDoNotDependOnTheirNumber) {
  const Scalar two(mpz_class(2));
  CurveBipoint c;
  // Encrypted outside the measured steps, so no g1_encryptions entry shows up in the expected
  // maps.
  bgn.encrypt(c, two);
  for (std::size_t threads : {1u, 4u}) {
    kavori::set_thread_limit(threads);
    EXPECT_EQ(counted([&] { kavori::parallel_for(64, [&](std::size_t) { (void)bgn.rerandomize(c); }); }),
              (std::map<std::string, std::uint64_t>{{"g1_rerandomizations", 64}}));
  }
  // The limit outlives this test, so it is set back to the core count before other work runs.
  kavori::set_thread_limit(kavori::available_cores());
  // A thread that has ended still counts.
  EXPECT_EQ(counted([&] { std::thread([&] { (void)bgn.rerandomize(c); }).join(); }),
            (std::map<std::string, std::uint64_t>{{"g1_rerandomizations", 1}}));
}
