// Independent generators of G1 by hashing to the curve, for Pedersen
// commitments and other statements that need bases no one knows a discrete
// logarithm between (G1 has cofactor 1, so every point of E: y^2 = x^3 + 3
// over F_p generates it, and a point hashed into existence has no known
// logarithm to any other).
//
// Try-and-increment on x, so that anyone can recompute them: for the tag T
// (any bytes), the index i and the counter c = 0, 1, 2, ...
//   h = SHA-512( "kavori/v1/hash-to-g1"        (the 20 ASCII bytes)
//             || len(T) as 4 bytes big-endian || T
//             || i as 8 bytes big-endian
//             || c as 4 bytes big-endian )
//   x = h, read as a 512-bit big-endian integer, mod p
// and the first c for which x^3 + 3 is a square mod p gives the point
// (x, y) with y the even one of its two roots (y mod 2 = 0, y read as the
// integer in [0, p)). About half of all x qualify. The inputs are public,
// so the variable time of the search leaks nothing.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kavori/bgn/curvepoint.hpp"

namespace kavori {

// The index-th generator for tag, as above.
Curvepoint hash_to_g1(std::string_view tag, std::uint64_t index);
// hash_to_g1(tag, 0), ..., hash_to_g1(tag, count - 1), computed on the
// library's threads (the same values for every thread count).
std::vector<Curvepoint> independent_generators(std::string_view tag, std::size_t count);

}  // namespace kavori
