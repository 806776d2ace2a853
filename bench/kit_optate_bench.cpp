// The optimal ate pairing, whole and split into its G2 side (the prepared
// lines) and its G1 side (Miller loop evaluation and final exponentiation),
// and the multi-pairing of k prepared pairs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/field_chain.hpp"
#include "bench/gt_form.hpp"
#include "kavori/kit/constants.hpp"
#include "kavori/kit/optate.hpp"

using namespace kavori;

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

// The argument chooses the form of GT arithmetic (bench/gt_form.hpp), the
// label names it.
void BM_optate(benchmark::State& state) {
  gt_form form(state, 0);
  Points points;
  fp12e_t e;
  for (auto _ : state) {
    optate(e, points.Q, points.P);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_optate)->Arg(0)->Arg(1);

// The final exponentiation alone, first of a random element of F_p12 (a
// Miller loop's value), then of each result in turn; the argument chooses
// the form of GT arithmetic.
void BM_final_exponentiation(benchmark::State& state) {
  gt_form form(state, 0);
  std::mt19937_64 rng(23);
  fp12e_t f;
  field_chain::random_element(*f, rng);
  for (auto _ : state) {
    optate_final_exponentiation(f, f);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_final_exponentiation)->Arg(0)->Arg(1);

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
  gt_form form(state, 0);
  Points points;
  optate_prepared_struct prepared;
  optate_prepare(&prepared, points.Q);
  fp12e_t e;
  for (auto _ : state) {
    optate_prepared(e, &prepared, points.P);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_optate_prepared)->Arg(0)->Arg(1);

// The product of k pairings of affine G1 points with prepared G2 points, as
// one multi-pairing; items are pairs, so the time per item is the cost of one
// pair with the shared squarings and final exponentiation spread over k. The
// second argument chooses the form of GT arithmetic.
void BM_multi_pairing(benchmark::State& state) {
  gt_form form(state, 1);
  const auto k = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 rng(22);
  std::vector<curvepoint_fp_struct> P(k);
  std::vector<optate_prepared_struct> prepared(k);
  std::vector<const curvepoint_fp_struct*> p;
  std::vector<const optate_prepared_struct*> q;
  for (std::size_t i = 0; i < k; ++i) {
    scalar_t a = {rng(), rng(), rng(), rng() >> 2}, b = {rng(), rng(), rng(), rng() >> 2};
    twistpoint_fp2_t Q;
    curvepoint_fp_scalarmult_vartime(&P[i], bn_curvegen, a);
    curvepoint_fp_makeaffine(&P[i]);
    twistpoint_fp2_scalarmult_vartime(Q, bn_twistgen, b);
    optate_prepare(&prepared[i], Q);
    p.push_back(&P[i]);
    q.push_back(&prepared[i]);
  }
  fp12e_t e;
  for (auto _ : state) {
    optate_multi(e, q.data(), p.data(), k);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(k));
}
BENCHMARK(BM_multi_pairing)->ArgsProduct({{1, 4, 16, 64}, {0, 1}});

}  // namespace
