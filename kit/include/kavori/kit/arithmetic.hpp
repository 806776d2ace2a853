// The forms of the kit's arithmetic that this process runs, and the switch of
// its vector form of GT arithmetic.
//
// Where the CPU has AVX-512 IFMA (and the OS saves its registers) the F_p12
// multiplications, squarings and the final exponentiation of the pairing run
// in eight 52-bit lanes at once; the values are bit for bit those of the
// scalar form. The vector form is on by default where it can run, except in a
// build with KAVORI_FORCE_PORTABLE, which tests the scalar form; tests and
// benchmarks switch it to compare both forms in one process.
#pragma once

#include "kavori/kit/cxx20.hpp"

namespace kavori {

// "avx512-ifma" while the vector form runs, otherwise the F_p form
// (fpe_arithmetic(): "mulx/adx" or "portable").
const char* gt_arithmetic();

// Switches the vector form on or off; it stays off where the CPU, the OS or
// the build lacks it. Returns whether it runs now. Safe from any thread; an
// operation already running keeps the form it started in.
bool set_gt_vector(bool on);

}  // namespace kavori
