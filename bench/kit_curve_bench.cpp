// Scalar multiplication in G1 and G2 by random 256-bit scalars, of any point
// and of the generators.
#include <benchmark/benchmark.h>

#include <random>

#include "kavori/kit/constants.hpp"

using namespace kavori;

namespace {

// Random full 256-bit scalars, reused in turn.
struct scalars {
  static constexpr int count = 64;
  scalar_t k[count];
  explicit scalars(unsigned seed) {
    std::mt19937_64 rng(seed);
    for (auto& s : k)
      for (uint64_t& w : s) w = rng();
  }
};

// Each iteration multiplies the previous result (any point, in Jacobian
// form), or the generator itself if of_generator (which takes its table).
template <class Point, void (*mul)(Point*, const Point*, const scalar_t)>
void scalarmult(benchmark::State& state, const Point* generator, bool of_generator = false) {
  const scalars ks(3);
  Point p = *generator;
  int i = 0;
  for (auto _ : state) {
    mul(&p, of_generator ? generator : &p, ks.k[i++ % scalars::count]);
    benchmark::DoNotOptimize(p);
  }
}

void BM_g1_scalarmult(benchmark::State& state) {
  scalarmult<curvepoint_fp_struct, curvepoint_fp_scalarmult_vartime>(state, bn_curvegen);
}
BENCHMARK(BM_g1_scalarmult);

// G2 points, split along psi.
void BM_g2_scalarmult(benchmark::State& state) {
  scalarmult<twistpoint_fp2_struct, twistpoint_fp2_scalarmult_g2_vartime>(state, bn_twistgen);
}
BENCHMARK(BM_g2_scalarmult);

// The multiplication that holds for every point of E'.
void BM_g2_scalarmult_generic(benchmark::State& state) {
  scalarmult<twistpoint_fp2_struct, twistpoint_fp2_scalarmult_vartime>(state, bn_twistgen);
}
BENCHMARK(BM_g2_scalarmult_generic);

void BM_g1_generator_mult(benchmark::State& state) {
  scalarmult<curvepoint_fp_struct, curvepoint_fp_scalarmult_vartime>(state, bn_curvegen, true);
}
BENCHMARK(BM_g1_generator_mult);

void BM_g2_generator_mult(benchmark::State& state) {
  scalarmult<twistpoint_fp2_struct, twistpoint_fp2_scalarmult_g2_vartime>(state, bn_twistgen, true);
}
BENCHMARK(BM_g2_generator_mult);

// One point operation on a chain of Jacobian points: a doubling, or a mixed
// addition of the affine generator (z = 1), each result feeding the next.
template <class Point, void (*dbl)(Point*, const Point*)>
void point_double(benchmark::State& state, const Point* generator) {
  Point p = *generator;
  for (auto _ : state) {
    dbl(&p, &p);
    benchmark::DoNotOptimize(p);
  }
}

template <class Point, void (*dbl)(Point*, const Point*), void (*add)(Point*, const Point*, const Point*)>
void point_add_mixed(benchmark::State& state, const Point* generator) {
  Point p;
  dbl(&p, generator);
  for (auto _ : state) {
    add(&p, &p, generator);
    benchmark::DoNotOptimize(p);
  }
}

void BM_g1_double(benchmark::State& state) {
  point_double<curvepoint_fp_struct, curvepoint_fp_double>(state, bn_curvegen);
}
BENCHMARK(BM_g1_double);

void BM_g1_add_mixed(benchmark::State& state) {
  point_add_mixed<curvepoint_fp_struct, curvepoint_fp_double, curvepoint_fp_add_vartime>(state, bn_curvegen);
}
BENCHMARK(BM_g1_add_mixed);

void BM_g2_double(benchmark::State& state) {
  point_double<twistpoint_fp2_struct, twistpoint_fp2_double>(state, bn_twistgen);
}
BENCHMARK(BM_g2_double);

void BM_g2_add_mixed(benchmark::State& state) {
  point_add_mixed<twistpoint_fp2_struct, twistpoint_fp2_double, twistpoint_fp2_add_vartime>(state, bn_twistgen);
}
BENCHMARK(BM_g2_add_mixed);

}  // namespace
