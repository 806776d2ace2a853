// The fresh generator's chain of links. The fresh generator of an epoch is
// F_k = s_{k-1} ... s_1 s_0 g (g = elGamalGenerator, s_j server j's seed):
// each server j turns F_j into F_{j+1} = s_j F_j and proves it with a
// Schnorr proof of knowledge of s_j on the base F_j (the statement
// F_{j+1} = s_j F_j), bound to the epoch and to j. A client that checks the
// whole chain from g knows that every step was made by a party that knows
// its factor, in order and for this epoch, and not a point handed to it
// alone (one whose discrete logarithm a server knows would let that server
// recognise the client's pseudonym).
//
// A link (encoding.hpp): the header of kind "generator-link", the epoch (a
// scalar field below 2^64), F_{j+1} (G1), then the Schnorr proof (one G1
// commitment, one response). A chain is its links one after another, server
// 0's first; every link has generator_link_size bytes.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

inline constexpr std::size_t generator_link_size = 4 + 1 + 1 + 14 + 32 + 33 + 33 + 32;

// Server `server`'s link from previous to next, proved with its seed; an
// honest server's next is previous * seed (any other next gives a link that
// does not verify).
std::string prove_generator_link(const Curvepoint& previous, const Curvepoint& next, const Scalar& seed,
                                 std::uint64_t epoch, std::size_t server);

struct GeneratorChain {
  std::uint64_t epoch = 0;
  // F_1 ... F_k: generators[j] is the point server j's link made.
  std::vector<Curvepoint> generators;
};

// The chain's generators if chain is one or more links that all verify from
// base, with link j bound to server j and every link to the same epoch;
// none (never an exception) for anything else.
std::optional<GeneratorChain> verify_generator_chain(const Curvepoint& base, std::string_view chain);

}  // namespace kavori
