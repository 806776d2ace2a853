#include "detail/coefficient_hash.hpp"

#include <cstdint>

namespace kavori {

static_assert(sizeof(std::size_t) == 8, "the hashes are 64-bit");

namespace {

// The splitmix64 finaliser (Steele, Lea and Flood, "Fast splittable
// pseudorandom number generators", OOPSLA 2014): a bijection of 64-bit words
// with good avalanche that maps 0 to 0.
std::size_t word_hash(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::size_t coefficient_hash(const fpe_struct& e) {
  return word_hash(e.v[0]) ^ word_hash(e.v[1]) ^ word_hash(e.v[2]) ^ word_hash(e.v[3]);
}

std::size_t coefficient_hash(const fp2e_struct& e) { return coefficient_hash(e.m_a) ^ coefficient_hash(e.m_b); }

std::size_t coefficient_hash(const fp6e_struct& e) {
  return coefficient_hash(e.m_a) ^ coefficient_hash(e.m_b) ^ coefficient_hash(e.m_c);
}

std::size_t coefficient_hash(const fp12e_struct& e) { return coefficient_hash(e.m_a) ^ coefficient_hash(e.m_b); }

}  // namespace kavori
