// F_p and F_p2 arithmetic, with GNU MP's multiply-and-reduce as the yardstick.
#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <random>

#include "kit/fp2.h"

namespace {

// A random element below p, from its plain words.
void random_fpe(fpe_t rop, std::mt19937_64& rng) {
  uint64_t w[4];
  do {
    for (uint64_t& x : w) x = rng();
  } while (!fpe_set_words(rop, w));
}

void random_fp2e(fp2e_t rop, std::mt19937_64& rng) {
  random_fpe(&rop->m_a, rng);
  random_fpe(&rop->m_b, rng);
}

// Each result feeds the next operation, so no iteration can be hoisted.
template <void (*op)(fpe_t, const fpe_t, const fpe_t)>
void fp_binary(benchmark::State& state, unsigned seed) {
  std::mt19937_64 rng(seed);
  fpe_t a, b;
  random_fpe(a, rng);
  random_fpe(b, rng);
  for (auto _ : state) {
    op(a, a, b);
    benchmark::DoNotOptimize(a);
  }
}

void BM_fp_mul(benchmark::State& state) { fp_binary<fpe_mul>(state, 1); }
BENCHMARK(BM_fp_mul);

// Additions and subtractions, the bulk of the tower's other work.
void BM_fp_add(benchmark::State& state) { fp_binary<fpe_add>(state, 7); }
BENCHMARK(BM_fp_add);

void BM_fp_sub(benchmark::State& state) { fp_binary<fpe_sub>(state, 8); }
BENCHMARK(BM_fp_sub);

void BM_fp_square(benchmark::State& state) {
  std::mt19937_64 rng(2);
  fpe_t a;
  random_fpe(a, rng);
  for (auto _ : state) {
    fpe_square(a, a);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_fp_square);

void BM_fp_invert(benchmark::State& state) {
  std::mt19937_64 rng(3);
  fpe_t a;
  random_fpe(a, rng);
  for (auto _ : state) {
    fpe_invert(a, a);
    benchmark::DoNotOptimize(a);
  }
}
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

void BM_fp2_mul(benchmark::State& state) {
  std::mt19937_64 rng(5);
  fp2e_t a, b;
  random_fp2e(a, rng);
  random_fp2e(b, rng);
  for (auto _ : state) {
    fp2e_mul(a, a, b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_fp2_mul);

void BM_fp2_square(benchmark::State& state) {
  std::mt19937_64 rng(6);
  fp2e_t a;
  random_fp2e(a, rng);
  for (auto _ : state) {
    fp2e_square(a, a);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_fp2_square);

}  // namespace
