// Whether the running CPU can run the kit's mulx/adx form: BMI2 and ADX, from
// CPUID; and its AVX-512 IFMA form, which the OS must support too. The
// indirect functions' resolvers ask this while the process is still being
// relocated, when no call into another library is safe yet: CPUID is one
// instruction.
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

// AVX-512 F, DQ, IFMA, BW and VL (leaf 7, subleaf 0, EBX bits 16, 17, 21,
// 30, 31), with BMI2 and ADX (the flags the vector units are compiled with),
// and an OS that saves the vector state: OSXSAVE (leaf 1, ECX bit 27), then
// XCR0 with the SSE, AVX, opmask and both ZMM halves (bits 1, 2, 5, 6, 7).
static inline bool runs_ifma() {
  unsigned eax, ebx, ecx, edx;
  if (!runs_mulx()) return false;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx >> 27 & 1)) return false;
  unsigned xcr0_lo, xcr0_hi;
  __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  if ((xcr0_lo & 0xe6) != 0xe6) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const unsigned needed = 1u << 16 | 1u << 17 | 1u << 21 | 1u << 30 | 1u << 31;
  return (ebx & needed) == needed;
}

}  // namespace detail

}  // namespace kavori
