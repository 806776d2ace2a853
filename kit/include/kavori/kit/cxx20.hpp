// Kavori's headers are C++20 (std::span and defaulted comparisons, among
// others): every public header includes this one first, so that a consumer
// compiling below C++20 gets one clear error before the others. Kavori's
// CMake targets carry cxx_std_20 as a usage requirement; with pkg-config,
// pass -std=c++20 (or later).
#pragma once

#if __cplusplus < 202002L
#error "Kavori needs C++20 or later: compile with -std=c++20 (CMake: link a Kavori:: target, which requires cxx_std_20)"
#endif
