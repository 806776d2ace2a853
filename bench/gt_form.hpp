// Both forms of GT arithmetic in one run: gt_form<bm> runs the benchmark bm
// with the vector form switched on (where it runs) for argument 1 and off
// for argument 0, labelled with the form, so that one run compares them
// (kavori/kit/arithmetic.hpp). Register it with ->Arg(0)->Arg(1).
#pragma once

#include <benchmark/benchmark.h>

#include "kavori/kit/arithmetic.hpp"

namespace gt_form {

template <void (*bm)(benchmark::State&)>
void run(benchmark::State& state) {
  const bool was = kavori::set_gt_vector(state.range(0) != 0);
  state.SetLabel(kavori::gt_arithmetic());
  bm(state);
  kavori::set_gt_vector(was);
}

}  // namespace gt_form
