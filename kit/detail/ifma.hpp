// The kit's AVX-512 IFMA form of GT arithmetic: the entry points that the
// scalar routines call when ifma_runs() says so. Defined in the *_ifma.cpp
// units, which are compiled once with KAVORI_IFMA_FLAGS, and only where the
// build defines KAVORI_KIT_IFMA; this header has no vector types, so the
// scalar units of either form include it.
#pragma once

#include "kavori/kit/fp12.hpp"

namespace kavori::detail {

// Whether this process runs the vector form: the CPU and the OS have it
// (runs_ifma in kit/detail/cpu.hpp) and it is switched on (set_gt_vector in
// kavori/kit/arithmetic.hpp). Always false without KAVORI_KIT_IFMA.
bool ifma_runs();

}  // namespace kavori::detail
