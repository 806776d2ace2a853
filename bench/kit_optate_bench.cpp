// The optimal ate pairing, whole and split into its G2 side (the prepared
// lines) and its G1 side (Miller loop evaluation and final exponentiation).
#include <benchmark/benchmark.h>

#include <random>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/optate.hpp"

namespace {

// Multiples of the generators by fixed random 256-bit scalars, in affine
// form, the form in which pairings take their points (a Jacobian input costs
// one more inversion per point).
struct Points {
  curvepoint_fp_t P;
  twistpoint_fp2_t Q;
  Points() {
    std::mt19937_64 rng(21);
    scalar_t a = {rng(), rng(), rng(), rng() >> 2}, b = {rng(), rng(), rng(), rng() >> 2};
    curvepoint_fp_scalarmult_vartime(P, bn_curvegen, a);
    twistpoint_fp2_scalarmult_vartime(Q, bn_twistgen, b);
    curvepoint_fp_makeaffine(P);
    twistpoint_fp2_makeaffine(Q);
  }
};

void BM_optate(benchmark::State& state) {
  Points points;
  fp12e_t e;
  for (auto _ : state) {
    optate(e, points.Q, points.P);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_optate);

void BM_optate_prepare(benchmark::State& state) {
  Points points;
  optate_prepared_struct prepared;
  for (auto _ : state) {
    optate_prepare(&prepared, points.Q);
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_optate_prepare);

void BM_optate_prepared(benchmark::State& state) {
  Points points;
  optate_prepared_struct prepared;
  optate_prepare(&prepared, points.Q);
  fp12e_t e;
  for (auto _ : state) {
    optate_prepared(e, &prepared, points.P);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_optate_prepared);

}  // namespace
