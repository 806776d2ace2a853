// The form of GT arithmetic a benchmark runs in, chosen by one of its
// arguments (0 the scalar form, 1 the AVX-512 IFMA form where this machine
// runs it), so that one run times both; the form before is restored when
// the benchmark ends, and the label names the form that ran.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "kavori/kit/arithmetic.hpp"

class gt_form {
 public:
  gt_form(benchmark::State& state, int argument) : was_vector_(std::string(kavori::gt_arithmetic()) == "avx512-ifma") {
    kavori::set_gt_vector(state.range(argument) != 0);
    state.SetLabel(kavori::gt_arithmetic());
  }
  ~gt_form() { kavori::set_gt_vector(was_vector_); }
  gt_form(const gt_form&) = delete;
  gt_form& operator=(const gt_form&) = delete;

 private:
  bool was_vector_;
};
