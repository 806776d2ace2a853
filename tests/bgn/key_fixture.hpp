// A test suite's one key: key generation is the slow part of most tests that
// need a key, so a suite makes its key before its first test and drops it
// after its last.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "kavori/bgn/bgn.hpp"

namespace kavori_test {

// `keys` holds a Keys made by its default constructor (a BGN key pair unless
// the suite names another type) for every test of the suite.
template <class Keys = kavori::BGN>
class OneKeyPerSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { keys.emplace(); }
  static void TearDownTestSuite() { keys.reset(); }

  static inline std::optional<Keys> keys;
};

}  // namespace kavori_test
