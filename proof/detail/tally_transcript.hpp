// The tally proof's transcript and its folding weights.
#pragma once

#include <span>
#include <vector>

#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/tally_proof.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori::detail {

// Context, key, tallies, the matrix digest (of the column digests) and the
// scores, in that order.
Transcript tally_transcript(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                            const TallyContext& context);
// The N weights rho_c drawn from it, 128-bit values in the split form of
// g1_multi_scalar.hpp (the folding's multipliers are their 64-bit halves).
std::vector<ScalarModN> tally_weights(const Transcript& transcript, std::size_t participants);

}  // namespace kavori::detail
