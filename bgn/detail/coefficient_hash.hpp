// Hashes of kit field elements for the hash functors of the group types: the
// exclusive or of a 64-bit hash of every stored word. The kit keeps every
// element fully reduced, so equal values have identical words and hash equal;
// a zero word hashes to 0, so the zero element hashes to 0.
#pragma once

#include <cstddef>

#include "kavori/bgn/kit.hpp"

namespace kavori {

std::size_t coefficient_hash(const fpe_struct& e);
std::size_t coefficient_hash(const fp2e_struct& e);
std::size_t coefficient_hash(const fp6e_struct& e);
std::size_t coefficient_hash(const fp12e_struct& e);

}  // namespace kavori
