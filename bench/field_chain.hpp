// Benchmark loops over field elements: random elements below p, and chains
// in which each result feeds the next operation, so no iteration can be
// hoisted.
#pragma once

#include <benchmark/benchmark.h>

#include <random>

#include "kavori/kit/fp12.hpp"

using namespace kavori;

namespace field_chain {

// A random element below p, from its plain words.
inline void random_element(fpe_struct& e, std::mt19937_64& rng) {
  uint64_t w[4];
  do {
    for (uint64_t& x : w) x = rng();
  } while (!fpe_set_words(&e, w));
}

inline void random_element(fp2e_struct& e, std::mt19937_64& rng) {
  random_element(e.m_a, rng);
  random_element(e.m_b, rng);
}

inline void random_element(fp12e_struct& e, std::mt19937_64& rng) {
  for (fp6e_struct* half : {&e.m_a, &e.m_b})
    for (fp2e_struct* c : {&half->m_a, &half->m_b, &half->m_c}) random_element(*c, rng);
}

// a := op(a, b), repeated.
template <class Element, void (*op)(Element*, const Element*, const Element*)>
void binary(benchmark::State& state, unsigned seed) {
  std::mt19937_64 rng(seed);
  Element a, b;
  random_element(a, rng);
  random_element(b, rng);
  for (auto _ : state) {
    op(&a, &a, &b);
    benchmark::DoNotOptimize(a);
  }
}

// a := op(a), repeated.
template <class Element, void (*op)(Element*, const Element*)>
void unary(benchmark::State& state, unsigned seed) {
  std::mt19937_64 rng(seed);
  Element a;
  random_element(a, rng);
  for (auto _ : state) {
    op(&a, &a);
    benchmark::DoNotOptimize(a);
  }
}

}  // namespace field_chain
