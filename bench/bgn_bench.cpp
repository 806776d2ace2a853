// BGN: encryption, re-randomisation in the three groups, homomorphic
// multiplication, decryption of a tabulated GT value and of one near 2^32,
// and key generation.
// Compare each row with BM_fp_mul of the same run.
#include <benchmark/benchmark.h>

#include "kavori/bgn/bgn.hpp"

using namespace kavori;

namespace {

const BGN& key_pair() {
  static const BGN bgn;
  return bgn;
}

Scalar small_plaintext() { return Scalar(mpz_class(40503)); }

void BM_bgn_encrypt_g1(benchmark::State& state) {
  const BGN& bgn = key_pair();
  CurveBipoint c;
  for (auto _ : state) {
    bgn.encrypt(c, small_plaintext());
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_bgn_encrypt_g1);

void BM_bgn_encrypt_g2(benchmark::State& state) {
  const BGN& bgn = key_pair();
  TwistBipoint t;
  for (auto _ : state) {
    bgn.encrypt(t, small_plaintext());
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_bgn_encrypt_g2);

// Each result is re-randomised again, so no iteration can be hoisted.
template <class Ciphertext>
void rerandomize_loop(benchmark::State& state, Ciphertext c) {
  const BGN& bgn = key_pair();
  for (auto _ : state) {
    c = bgn.rerandomize(c);
    benchmark::DoNotOptimize(c);
  }
}

void BM_bgn_rerandomize_g1(benchmark::State& state) {
  CurveBipoint c;
  key_pair().encrypt(c, small_plaintext());
  rerandomize_loop(state, c);
}
BENCHMARK(BM_bgn_rerandomize_g1);

void BM_bgn_rerandomize_g2(benchmark::State& state) {
  TwistBipoint t;
  key_pair().encrypt(t, small_plaintext());
  rerandomize_loop(state, t);
}
BENCHMARK(BM_bgn_rerandomize_g2);

void BM_bgn_rerandomize_gt(benchmark::State& state) {
  CurveBipoint c;
  TwistBipoint t;
  key_pair().encrypt(c, t, Scalar(mpz_class(3)));
  rerandomize_loop(state, key_pair().homomorphic_multiplication(c, t));
}
BENCHMARK(BM_bgn_rerandomize_gt);

void BM_bgn_homomorphic_multiplication(benchmark::State& state) {
  const BGN& bgn = key_pair();
  CurveBipoint c;
  TwistBipoint t;
  bgn.encrypt(c, t, Scalar(mpz_class(3)));
  for (auto _ : state) benchmark::DoNotOptimize(bgn.homomorphic_multiplication(c, t));
}
BENCHMARK(BM_bgn_homomorphic_multiplication);

// The plaintext 12 is tabulated by the first call; every call after it is
// the projection pi_T and one lookup.
void BM_bgn_decrypt_gt_tabulated(benchmark::State& state) {
  BGN bgn = key_pair();
  CurveBipoint c;
  TwistBipoint t;
  bgn.encrypt(c, Scalar(mpz_class(3)));
  bgn.encrypt(t, Scalar(mpz_class(4)));
  const Quadripoint q = bgn.homomorphic_multiplication(c, t);
  bgn.decrypt(q);
  for (auto _ : state) benchmark::DoNotOptimize(bgn.decrypt(q));
}
BENCHMARK(BM_bgn_decrypt_gt_tabulated);

// A GT plaintext near 2^32 under the limit 2^32 on a key that has decrypted
// nothing yet: the walk through the linear window of 2^16, the baby-step
// table of 2^16 entries and up to 2^16 giant steps. Each iteration has a new
// key pair (made outside the timing), so every one pays the table build.
void BM_bgn_decrypt_large(benchmark::State& state) {
  const Scalar plaintext(mpz_class((1ul << 32) - 12345));
  for (auto _ : state) {
    state.PauseTiming();
    BGN bgn;
    bgn.set_decryption_limit(BGNPrivateKey::max_decryption_limit);
    CurveBipoint c;
    TwistBipoint t;
    bgn.encrypt(c, plaintext);
    bgn.encrypt(t, Scalar(mpz_class(1)));
    const Quadripoint q = bgn.homomorphic_multiplication(c, t);
    state.ResumeTiming();
    benchmark::DoNotOptimize(bgn.decrypt(q));
  }
}
BENCHMARK(BM_bgn_decrypt_large)->Unit(benchmark::kMillisecond);

// Random matrices, eight scalar multiplications, the two re-randomisers,
// the projected generators and every fixed-base table of the public key.
void BM_bgn_key_generation(benchmark::State& state) {
  for (auto _ : state) {
    BGN bgn;
    benchmark::DoNotOptimize(bgn);
  }
}
BENCHMARK(BM_bgn_key_generation)->Unit(benchmark::kMillisecond);

}  // namespace
