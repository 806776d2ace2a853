// The statements of the vote-row and tally fuzz targets (vote_row_proof.cpp,
// tally_proof.cpp) and their seeds: one fixed BGN key pair made from fixed
// scalars, so that the seeds' proofs verify in every fuzzing process, and
// one small statement of each kind under it.
#pragma once

#include <string>
#include <string_view>

#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"

namespace fuzz {

// The fixed key pair every fuzzed statement is under.
struct FixedKeys {
  kavori::BGNPublicKey pub;
  kavori::BGNPrivateKey priv;
  FixedKeys();
};
const FixedKeys& keys();

// A valid proof of the fixed statement (fresh nonces on every call).
std::string prove_vote_row_statement();
std::string prove_tally_statement();

// Verifies bytes as a proof of the fixed statement; never throws. The vote
// row's check also verifies bytes in a batch after a valid proof and
// aborts, after a message, if the batch's answer differs from the single
// one. Returns whether the proof verified.
bool check_vote_row_proof(std::string_view bytes);
bool check_tally_proof(std::string_view bytes);

}  // namespace fuzz
