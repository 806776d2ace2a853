// The proof of a valid key: a client with long-term secret x and long-term
// public key Y = x g (g = elGamalGenerator) shows that its pseudonym
// P = x F under the epoch's fresh generator F uses the same x, by a
// Chaum-Pedersen proof log_g Y = log_F P bound to the epoch. A server that
// keeps every Y it has admitted can then refuse a second pseudonym for a key
// it knows, and a pseudonym it knows.
//
// Proof string (encoding.hpp): the header of kind "key", Y (G1), then the
// Chaum-Pedersen proof (two G1 commitments, one response): key_proof_size
// bytes.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

inline constexpr std::size_t key_proof_size = 4 + 1 + 1 + 3 + 33 + 33 + 33 + 32;

// The proof for secret x: Y = x base, P = x freshGenerator.
std::string prove_key(const Curvepoint& base, const Curvepoint& freshGenerator, const Scalar& secret,
                      std::uint64_t epoch);

// The long-term key Y of a proof that shows log_base Y = log_freshGenerator
// pseudonym for this epoch; none (never an exception) for any other bytes.
std::optional<Curvepoint> verify_key(std::string_view proof, const Curvepoint& base, const Curvepoint& freshGenerator,
                                     const Curvepoint& pseudonym, std::uint64_t epoch);

}  // namespace kavori
