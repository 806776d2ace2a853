// F_p and F_p2 arithmetic, with GNU MP's multiply-and-reduce as the yardstick.
#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <chrono>
#include <cstdint>

#include "bench/field_chain.hpp"

using namespace kavori;

namespace {

using field_chain::binary;
using field_chain::unary;

void BM_fp_mul(benchmark::State& state) { binary<fpe_struct, fpe_mul>(state, 1); }
BENCHMARK(BM_fp_mul);

// The machine's clock: 4,096 dependent 64-bit additions per iteration, each
// one cycle on every x86-64 core, reported as the time of one addition, so
// that a row over this one is in cycles. A fixed count of iterations: the
// reported time is 4,096 times less than the time spent, which would
// otherwise stretch the run to that many times its minimum time.
void BM_clock_add_chain(benchmark::State& state) {
  constexpr int additions = 4096;
  uint64_t x = 1;
  const uint64_t y = 3;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
#if defined(__x86_64__)
    __asm__ volatile(".rept 4096\n\taddq %1, %0\n\t.endr" : "+r"(x) : "r"(y));
#else
    for (int i = 0; i < additions; i++) {
      x += y;
      __asm__ volatile("" : "+r"(x));
    }
#endif
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count() / additions);
  }
  benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_clock_add_chain)->UseManualTime()->Iterations(50000);

// Additions and subtractions, the bulk of the tower's other work.
void BM_fp_add(benchmark::State& state) { binary<fpe_struct, fpe_add>(state, 7); }
BENCHMARK(BM_fp_add);

void BM_fp_sub(benchmark::State& state) { binary<fpe_struct, fpe_sub>(state, 8); }
BENCHMARK(BM_fp_sub);

void BM_fp_square(benchmark::State& state) { unary<fpe_struct, fpe_square>(state, 2); }
BENCHMARK(BM_fp_square);

// A product through the lazy-reduction forms: the exact double-width or
// signed wide product, then its reduction, as the tower runs it.
void mul_reduce_once(fpe_struct* rop, const fpe_struct* a, const fpe_struct* b) {
  fpdbl_t t;
  fpdbl_mul(t, a, b);
  fpdbl_reduce_once(rop, t);
}
void BM_fpdbl_mul_reduce_once(benchmark::State& state) { binary<fpe_struct, mul_reduce_once>(state, 1); }
BENCHMARK(BM_fpdbl_mul_reduce_once);

void mul_wide_reduce(fpe_struct* rop, const fpe_struct* a, const fpe_struct* b) {
  fpwide_t t;
  fpwide_mul(t, a, b);
  fpwide_reduce(rop, t);
}
void BM_fpwide_mul_reduce(benchmark::State& state) { binary<fpe_struct, mul_wide_reduce>(state, 1); }
BENCHMARK(BM_fpwide_mul_reduce);

void BM_fp_invert(benchmark::State& state) { unary<fpe_struct, fpe_invert>(state, 3); }
BENCHMARK(BM_fp_invert);

void BM_gmp_mulmod(benchmark::State& state) {
  mpz_class p("8fb501e34aa387f9aa6fecb86184dc21ee5b88d120b5b59e185cac6c5e089667", 16);
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(4);
  mpz_class a = rng.get_z_range(p), b = rng.get_z_range(p), t;
  for (auto _ : state) {
    mpz_mul(t.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    mpz_mod(a.get_mpz_t(), t.get_mpz_t(), p.get_mpz_t());
    benchmark::DoNotOptimize(a.get_mpz_t()->_mp_d);
  }
}
BENCHMARK(BM_gmp_mulmod);

void BM_fp2_mul(benchmark::State& state) { binary<fp2e_struct, fp2e_mul>(state, 5); }
BENCHMARK(BM_fp2_mul);

void BM_fp2_square(benchmark::State& state) { unary<fp2e_struct, fp2e_square>(state, 6); }
BENCHMARK(BM_fp2_square);

}  // namespace
