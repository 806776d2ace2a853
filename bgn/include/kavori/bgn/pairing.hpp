// The pairing of a CurveBipoint with a TwistBipoint, the homomorphic
// multiplication of BGN, and the sum of such pairings over two rows.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <span>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/quadripoint.hpp"

namespace kavori {

// Component 2i + j is the optimal ate pairing e(c[i], t[j]); a component at
// infinity on either side gives the identity of GT in the slots it takes part
// in.
Quadripoint pairing(const CurveBipoint& c, const TwistBipoint& t);

// pairing(c[0], t[0]) + ... + pairing(c[k-1], t[k-1]) for the TwistBipoints
// that t was prepared from: component 2i + j is one multi-pairing of the k
// pairs (c[r][i], t[r][j]), bit for bit the componentwise product of the k
// pairings. The four components run in parallel on the library's threads. Empty rows give Quadripoint(); rows of different lengths throw
// std::invalid_argument.
Quadripoint pairing_sum(std::span<const CurveBipoint> c, std::span<const PreparedTwistBipoint> t);

}  // namespace kavori
