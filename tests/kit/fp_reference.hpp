// Reference arithmetic for the field tests: GNU MP integers, conversions to
// and from the kit's words, and a seeded source of random values.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "kavori/kit/fp.hpp"

using namespace kavori;

namespace fp_reference {

inline const mpz_class p("8fb501e34aa387f9aa6fecb86184dc21ee5b88d120b5b59e185cac6c5e089667", 16);
inline const mpz_class R = mpz_class(1) << 256;

inline mpz_class from_words(const uint64_t* w, size_t count) {
  mpz_class r;
  mpz_import(r.get_mpz_t(), count, -1, sizeof(uint64_t), 0, 0, w);
  return r;
}

// x must be below 2^(64 * count).
inline void to_words(uint64_t* w, size_t count, const mpz_class& x) {
  if (x < 0 || mpz_sizeinbase(x.get_mpz_t(), 2) > 64 * count) std::abort();
  for (size_t i = 0; i < count; i++) w[i] = 0;
  mpz_export(w, nullptr, -1, sizeof(uint64_t), 0, 0, x.get_mpz_t());
}

// The seed of every random value in a test run: KAVORI_TEST_SEED if set,
// otherwise fresh; printed so that a failure can be repeated.
inline gmp_randclass& random_source() {
  static gmp_randclass source(gmp_randinit_default);
  static const bool seeded = [] {
    const char* text = std::getenv("KAVORI_TEST_SEED");
    unsigned long seed = text ? std::strtoul(text, nullptr, 0) : std::random_device{}();
    std::printf("random seed %lu (KAVORI_TEST_SEED=%lu repeats this run)\n", seed, seed);
    source.seed(seed);
    return true;
  }();
  (void)seeded;
  return source;
}

inline mpz_class random_below(const mpz_class& bound) { return random_source().get_z_range(bound); }

inline fpe_struct to_fpe(const mpz_class& x) {
  uint64_t w[4];
  to_words(w, 4, x);
  fpe_t r;
  EXPECT_TRUE(fpe_set_words(r, w)) << x.get_str(16);
  return *r;
}

// The plain value of x, checking that its stored words are the fully reduced
// Montgomery form of that value.
inline mpz_class value(const fpe_t x) {
  uint64_t w[4];
  fpe_get_words(w, x);
  mpz_class plain = from_words(w, 4), stored = from_words(x->v, 4);
  EXPECT_LT(stored, p);
  EXPECT_EQ(stored, plain * R % p) << plain.get_str(16);
  return plain;
}

// Signed wide values as nine-word two's complement.
inline const mpz_class wide_modulus = mpz_class(1) << 576;

inline mpz_class signed_value(const fpwide_t x) {
  mpz_class r = from_words(x->v, 9);
  return r >= wide_modulus / 2 ? r - wide_modulus : r;
}

inline fpwide_struct to_fpwide(const mpz_class& x) {
  fpwide_struct r;
  mpz_class unsigned_x = x < 0 ? mpz_class(x + wide_modulus) : x;
  to_words(r.v, 9, unsigned_x);
  return r;
}

// 0, 1, p - 1, R mod p, R^2 mod p, then random values below p.
inline std::vector<mpz_class> samples(int random_count) {
  std::vector<mpz_class> s = {0, 1, p - 1, R % p, R * R % p};
  for (int i = 0; i < random_count; i++) s.push_back(random_below(p));
  return s;
}

}  // namespace fp_reference
