// The form of arithmetic the kit runs: with the run-time choice, mulx/adx
// exactly where the CPU has BMI2 and ADX (portable everywhere when the build
// forces it, or is not optimised); built for one machine, the form it was
// compiled in.
#include <gtest/gtest.h>

#include <string>

#include "kavori/kit/arithmetic.hpp"
#include "kavori/kit/fp.hpp"
#if defined(KAVORI_KIT_DISPATCH) || defined(KAVORI_KIT_IFMA)
#include "kit/detail/cpu.hpp"
#endif

using namespace kavori;

namespace {

TEST(KitArithmetic, IsTheFormThisProcessCanRun) {
#if defined(KAVORI_KIT_FORCE_PORTABLE)
  const bool mulx = false;
#elif defined(KAVORI_KIT_DISPATCH) && defined(__OPTIMIZE__)
  const bool mulx = detail::runs_mulx();
#elif defined(KAVORI_KIT_DISPATCH)
  // Unoptimised, both copies take the portable form (kavori/kit/detail/variant.hpp).
  const bool mulx = false;
#elif defined(KAVORI_KIT_MULX)
  const bool mulx = true;
#else
  const bool mulx = false;
#endif
  EXPECT_EQ(std::string(fpe_arithmetic()), mulx ? "mulx/adx" : "portable");
}

// GT arithmetic starts in its vector form exactly where the CPU and the OS
// run AVX-512 IFMA, unless the build forces the portable form.
TEST(KitArithmetic, GtFormStartsVectorWhereItRuns) {
#if defined(KAVORI_KIT_IFMA) && !defined(KAVORI_KIT_FORCE_PORTABLE)
  const bool vector = detail::runs_ifma();
#else
  const bool vector = false;
#endif
  EXPECT_EQ(std::string(gt_arithmetic()), vector ? "avx512-ifma" : fpe_arithmetic());
}

}  // namespace
