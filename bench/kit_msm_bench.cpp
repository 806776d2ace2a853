// Multi-scalar multiplication in G1 and G2: k distinct affine points and k
// random 256-bit scalars, reported per term (items are terms).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/msm.hpp"

using namespace kavori;

namespace {

// The additions, the normalisation and the MSM are template arguments, so G1 and G2 share one
// loop; k must be at least 1, because points[0] is written unconditionally.
template <class Point, void (*add)(Point*, const Point*, const Point*), void (*affine_all)(Point*, size_t),
          void (*msm)(Point*, const Point*, const scalar_t*, size_t)>
void multi_scalar(benchmark::State& state, const Point* generator) {
  const size_t k = (size_t)state.range(0);
  std::vector<Point> points(k);
  Point step = *generator;
  // Five doublings through the general addition, so add has to accept equal operands and an output
  // that aliases them.
  for (int i = 0; i < 5; ++i) add(&step, &step, &step);  // 32 g
  points[0] = *generator;
  // Point i is (1 + 32i) g, so g, 33 g, 65 g and so on; at k = 16384 the last is 524257 g, far
  // below the group order, so no two coincide.
  for (size_t i = 1; i < k; ++i) add(&points[i], &points[i - 1], &step);
  // The additions leave Jacobian points; normalising them here keeps that cost out of the timed
  // loop.
  affine_all(points.data(), k);
  std::vector<scalar_t> scalars(k);
  std::mt19937_64 rng(5);
  for (auto& s : scalars)
    for (uint64_t& w : s) w = rng();
  Point sum;
  for (auto _ : state) {
    msm(&sum, points.data(), scalars.data(), k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)k);
  // The inverted rate is seconds per term: 5.12 ms per iteration at k = 256 shows as 20 us.
  state.counters["per_term"] = benchmark::Counter((double)k, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

void BM_msm_g1(benchmark::State& state) {
  multi_scalar<curvepoint_fp_struct, curvepoint_fp_add_vartime, curvepoint_fp_makeaffine_all,
               curvepoint_fp_msm_vartime>(state, bn_curvegen);
}
BENCHMARK(BM_msm_g1)->Arg(16)->Arg(256)->Arg(4096)->Arg(16384);

void BM_msm_g2(benchmark::State& state) {
  multi_scalar<twistpoint_fp2_struct, twistpoint_fp2_add_vartime, twistpoint_fp2_makeaffine_all,
               twistpoint_fp2_msm_vartime>(state, bn_twistgen);
}
BENCHMARK(BM_msm_g2)->Arg(16)->Arg(256)->Arg(4096)->Arg(16384);

}  // namespace
