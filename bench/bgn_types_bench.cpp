// The value types over the kit: each row is one operation of the type, to be
// read against the kit rows it is made of (BM_g1_scalarmult,
// BM_g2_scalarmult_generic, BM_optate_prepare and BM_optate_prepared,
// BM_gt_pow_cyclotomic) in the same run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/pairing.hpp"

using namespace kavori;

namespace {

// Random values below p (256-bit draws reduced by Scalar), reused in turn.
std::vector<Scalar> scalars() {
  std::mt19937_64 rng(5);
  std::vector<Scalar> s;
  for (int i = 0; i < 64; ++i) {
    const scalar_t w = {rng(), rng(), rng(), rng()};
    s.emplace_back(w);
  }
  return s;
}

template <class Value>
void multiply(benchmark::State& state, Value a) {
  const std::vector<Scalar> s = scalars();
  size_t i = 0;
  for (auto _ : state) {
    a = a * s[i++ % s.size()];
    benchmark::DoNotOptimize(a);
  }
}

CurveBipoint curve_bipoint() { return CurveBipoint(bn_curvegen, bn_curvegen) * scalars()[0]; }

TwistBipoint twist_bipoint() { return TwistBipoint(bn_twistgen, bn_twistgen) * scalars()[1]; }

// One G1 scalar multiplication.
void BM_curvepoint_mul(benchmark::State& state) { multiply(state, Curvepoint(bn_curvegen)); }
BENCHMARK(BM_curvepoint_mul);

// Two G1 scalar multiplications.
void BM_curve_bipoint_mul(benchmark::State& state) { multiply(state, curve_bipoint()); }
BENCHMARK(BM_curve_bipoint_mul);

// Two scalar multiplications on the twist.
void BM_twist_bipoint_mul(benchmark::State& state) { multiply(state, twist_bipoint()); }
BENCHMARK(BM_twist_bipoint_mul);

// Two preparations of G2 lines and four prepared pairings.
void BM_pairing(benchmark::State& state) {
  const CurveBipoint c = curve_bipoint();
  const TwistBipoint t = twist_bipoint();
  for (auto _ : state) {
    Quadripoint q = pairing(c, t);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_pairing);

// Four exponentiations in GT.
void BM_quadripoint_mul(benchmark::State& state) { multiply(state, pairing(curve_bipoint(), twist_bipoint())); }
BENCHMARK(BM_quadripoint_mul);

}  // namespace
