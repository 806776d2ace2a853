// The schedule of the optimal ate Miller loop over the signed digits of
// 6u + 2 (bn_naf_6u_plus_2), shared by the scalar and the vector forms of
// the multi-pairing: which line of each pair multiplies the accumulator
// when, and where it is squared.
#pragma once

#include <cstddef>

#include "kavori/kit/constants.hpp"

namespace kavori::detail {

// Runs the loop on an accumulator f for `pairs` pairs (pairs > 0) whose
// prepared lines are numbered in the order optate_prepare makes them: one
// per doubling, one per nonzero digit, then the two closing lines. Loop
// provides start() (f = the first pair's line 0: the first step squares
// 1), multiply(step, pair) (f = f times that pair's line `step`) and
// square().
template <class Loop>
void miller_loop(Loop& f, std::size_t pairs) {
  auto mul_lines = [&](int step, std::size_t first) {
    for (std::size_t j = first; j < pairs; ++j) f.multiply(step, j);
  };
  f.start();
  mul_lines(0, 1);
  int step = 1;
  for (int i = bn_naf_6u_plus_2_len - 2; i >= 0; i--) {
    if (i < bn_naf_6u_plus_2_len - 2) {
      f.square();
      mul_lines(step++, 0);
    }
    if (bn_naf_6u_plus_2[i] != 0) mul_lines(step++, 0);
  }
  mul_lines(step++, 0);
  mul_lines(step, 0);
}

}  // namespace kavori::detail
