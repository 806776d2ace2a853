// Linked into the copies of the field tests compiled for BMI2 and ADX: runs
// their tests only where the kit itself runs its mulx/adx form, and skips
// them where it runs the portable one (a CPU without the extensions, or one
// told to ignore them).
#include <gtest/gtest.h>

#include <cstring>

#include "kavori/kit/fp.hpp"

using namespace kavori;

namespace {

class MulxOnly : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::strcmp(fpe_arithmetic(), "mulx/adx") != 0) GTEST_SKIP() << "the kit runs its portable form here";
  }
};

const ::testing::Environment* const mulx_only = ::testing::AddGlobalTestEnvironment(new MulxOnly);

}  // namespace
