# KAVORI_KIT_DISPATCH: whether the kit is built for any x86-64 CPU with both
# forms of its arithmetic and a run-time choice between them (kit/dispatch.cpp,
# kavori/kit/detail/variant.hpp). It needs x86-64, a compiler that takes
# -mbmi2 -madx, and GNU indirect functions; KAVORI_NATIVE builds one form for
# the building machine instead. KAVORI_MULX_FLAGS compile the mulx/adx form.
set(KAVORI_MULX_FLAGS -mbmi2 -madx)
include(CheckCXXSourceCompiles)
list(JOIN KAVORI_MULX_FLAGS " " CMAKE_REQUIRED_FLAGS)
check_cxx_source_compiles([[
  namespace a { int f() { return 0; } }
  extern "C" decltype(&a::f) resolve_f() { return &a::f; }
  decltype(a::f) f __attribute__((ifunc("resolve_f")));
  int main() { return f(); }
]] KAVORI_HAS_IFUNC_AND_MULX)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT KAVORI_NATIVE AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND KAVORI_HAS_IFUNC_AND_MULX)
  set(KAVORI_KIT_DISPATCH ON)
else()
  set(KAVORI_KIT_DISPATCH OFF)
endif()

# KAVORI_BUILD_MACHINE_RUNS_MULX: whether code compiled with KAVORI_MULX_FLAGS
# runs here, for the tests and benchmarks of the inline mulx/adx routines,
# which run on the building machine.
if(KAVORI_KIT_DISPATCH)
  include(CheckCXXSourceRuns)
  list(JOIN KAVORI_MULX_FLAGS " " CMAKE_REQUIRED_FLAGS)
  check_cxx_source_runs([[
    int main() {
      unsigned long long lo, hi, a = 3, b = 5;
      __asm__("xorl %%ecx, %%ecx; mulxq %3, %0, %1; adoxq %0, %1; adcxq %0, %1"
              : "=&r"(lo), "=&r"(hi), "+d"(a) : "r"(b) : "rcx", "cc");
      return hi == 30 ? 0 : 1;
    }
  ]] KAVORI_BUILD_MACHINE_RUNS_MULX)
  unset(CMAKE_REQUIRED_FLAGS)
endif()

# KAVORI_KIT_IFMA: whether the kit's AVX-512 IFMA units (kit/*_ifma.cpp) are
# built, compiled once with KAVORI_IFMA_FLAGS; the scalar units then call
# them where the CPU runs them (kit/detail/ifma.hpp). It needs x86-64 and a
# compiler that takes the flags and the intrinsics.
set(KAVORI_IFMA_FLAGS -mavx512f -mavx512ifma -mavx512vl -mavx512dq -mavx512bw -mbmi2 -madx)
set(KAVORI_KIT_IFMA OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(JOIN KAVORI_IFMA_FLAGS " " CMAKE_REQUIRED_FLAGS)
  check_cxx_source_compiles([[
    #include <immintrin.h>
    int main() {
      __m512i a = _mm512_set1_epi64(3);
      a = _mm512_madd52hi_epu64(_mm512_madd52lo_epu64(a, a, a), a, a);
      return (int)_mm512_movepi64_mask(_mm512_srai_epi64(a, 1));
    }
  ]] KAVORI_COMPILER_TAKES_IFMA)
  unset(CMAKE_REQUIRED_FLAGS)
  if(KAVORI_COMPILER_TAKES_IFMA)
    set(KAVORI_KIT_IFMA ON)
  endif()
endif()

# KAVORI_BUILD_MACHINE_RUNS_IFMA: whether code compiled with KAVORI_IFMA_FLAGS
# runs here, for the tests that include the vector form's internal headers
# and are compiled whole with its flags: listing their tests runs them, so
# they are built only where the building machine runs AVX-512 IFMA (with
# the OS saving its registers).
if(KAVORI_KIT_IFMA)
  include(CheckCXXSourceRuns)
  list(JOIN KAVORI_IFMA_FLAGS " " CMAKE_REQUIRED_FLAGS)
  check_cxx_source_runs([[
    #include <immintrin.h>
    int main() {
      volatile long long three = 3;
      __m512i a = _mm512_set1_epi64(three);
      a = _mm512_madd52lo_epu64(a, a, a);
      return _mm512_reduce_add_epi64(a) == 8 * 12 ? 0 : 1;
    }
  ]] KAVORI_BUILD_MACHINE_RUNS_IFMA)
  unset(CMAKE_REQUIRED_FLAGS)
endif()
