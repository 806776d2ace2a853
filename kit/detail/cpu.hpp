// Whether the running CPU can run the kit's mulx/adx form: BMI2 and ADX, from
// CPUID. The indirect functions' resolvers ask this while the process is
// still being relocated, when no call into another library is safe yet:
// CPUID is one instruction.
#pragma once

#include <cpuid.h>

namespace kavori {

namespace detail {

// Internal to each unit: the resolvers' copy must stay the one compiled
// without sanitizers.
static inline bool runs_mulx() {
  // Leaf 7, subleaf 0: EBX bit 8 is BMI2, bit 19 is ADX.
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx >> 8 & 1) && (ebx >> 19 & 1);
}

}  // namespace detail

}  // namespace kavori
