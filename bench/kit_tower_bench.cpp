// F_p12 multiplication and squaring, and exponentiation in GT.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/field_chain.hpp"
#include "bench/gt_form.hpp"
#include "kavori/kit/constants.hpp"
#include "kavori/kit/optate.hpp"

using namespace kavori;

namespace {

// The argument of each benchmark here chooses the form of GT arithmetic
// (bench/gt_form.hpp).
void BM_fp12_mul(benchmark::State& state) {
  gt_form form(state, 0);
  field_chain::binary<fp12e_struct, fp12e_mul>(state, 11);
}
BENCHMARK(BM_fp12_mul)->Arg(0)->Arg(1);

void BM_fp12_square(benchmark::State& state) {
  gt_form form(state, 0);
  field_chain::unary<fp12e_struct, fp12e_square>(state, 12);
}
BENCHMARK(BM_fp12_square)->Arg(0)->Arg(1);

// e(g1, g2), a generator of GT.
void gt_generator(fp12e_t rop) { optate(rop, bn_twistgen, bn_curvegen); }

void BM_fp12_cyclotomic_square(benchmark::State& state) {
  gt_form form(state, 0);
  fp12e_t g;
  gt_generator(g);
  for (auto _ : state) {
    fp12e_cyclotomic_square(g, g);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_fp12_cyclotomic_square)->Arg(0)->Arg(1);

// A random 256-bit exponent.
template <void (*pow)(fp12e_t, const fp12e_t, const scalar_t)>
void gt_pow(benchmark::State& state) {
  gt_form form(state, 0);
  std::mt19937_64 rng(13);
  fp12e_t g;
  gt_generator(g);
  scalar_t k = {rng(), rng(), rng(), rng() | 0x8000000000000000ULL};
  for (auto _ : state) {
    pow(g, g, k);
    benchmark::DoNotOptimize(g);
  }
}

// Exponentiation in GT, split along the Frobenius.
void BM_gt_pow(benchmark::State& state) { gt_pow<fp12e_gt_pow_vartime>(state); }
BENCHMARK(BM_gt_pow)->Arg(0)->Arg(1);

// The exponentiation that holds in the whole cyclotomic subgroup.
void BM_gt_pow_cyclotomic(benchmark::State& state) { gt_pow<fp12e_cyclotomic_pow_vartime>(state); }
BENCHMARK(BM_gt_pow_cyclotomic)->Arg(0)->Arg(1);

// The exponentiation that holds in all of F_p12.
void BM_gt_pow_general(benchmark::State& state) { gt_pow<fp12e_pow_vartime>(state); }
BENCHMARK(BM_gt_pow_general)->Arg(0)->Arg(1);

// The exponentiation by u of the final exponentiation.
void BM_fp12_cyclotomic_pow_u(benchmark::State& state) {
  gt_form form(state, 0);
  fp12e_t g;
  gt_generator(g);
  for (auto _ : state) {
    fp12e_cyclotomic_pow_u(g, g);
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_fp12_cyclotomic_pow_u)->Arg(0)->Arg(1);

}  // namespace
