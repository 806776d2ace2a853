// The proof of an epoch half on the library's threads: a proof made on one
// thread verifies on many and back, and the lists of one witness are the
// same for every thread count. Also run under ThreadSanitizer (.ci/tsan).
#include <gtest/gtest.h>

#include <string>

#include "kavori/bgn/threads.hpp"
#include "tests/proof/epoch_half_instance.hpp"

using namespace kavori;
using epoch_half_instance::Instance;

namespace {

BGNPublicKey public_key() { return epoch_half_instance::key_pair().get_public_key(); }

// Proof and lists do not depend on the thread count: a proof made on one
// thread verifies on many and back, and the lists of one witness are equal.
TEST(EpochHalfThreads, OneThreadAndManyAgree) {
  const std::size_t limit = thread_limit();
  Instance in = epoch_half_instance::make(9, EpochHalf::second);
  set_thread_limit(1);
  const std::string one = in.prove();
  const EpochHalfLists lists = shuffle_epoch_half(public_key(), in.statement(), in.witness);
  set_thread_limit(8);
  EXPECT_TRUE(in.verifies(one));
  const std::string many = in.prove();
  const EpochHalfLists again = shuffle_epoch_half(public_key(), in.statement(), in.witness);
  set_thread_limit(1);
  EXPECT_TRUE(in.verifies(many));
  set_thread_limit(limit);
  EXPECT_EQ(lists.pseudonyms, again.pseudonyms);
  EXPECT_EQ(lists.matrix, again.matrix);
  EXPECT_EQ(lists.key_parts, again.key_parts);
}

}  // namespace
