// The update proof of a zero-knowledge epoch half: who made which half,
// what the half hands on besides the state (the first half's generator F_out
// and scores, the second half's score ciphertexts), then the half's proof of
// a shuffle (kavori/proof/epoch_half_proof.hpp).
//
// Proof string: the header of kind "epoch-half-update" (encoding.hpp), the
// half (1 or 2) and the server's index as scalar fields, then F_out and one
// scalar per score (first half) or the key parts and the message parts (N
// G1 points each, second half), then the epoch-half proof's own bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/proof/epoch_half_proof.hpp"
#include "kavori/protocol/eg_ciphertext.hpp"

namespace kavori::detail {

struct HalfUpdate {
  EpochHalf half = EpochHalf::first;
  std::size_t server = 0;
  Curvepoint generator;
  std::vector<Scalar> scores;
  std::vector<EGCiphertext> ciphertexts;
  std::string shuffle;
};

// Whether proof is one (its header; the rest is read by read_half_update).
bool is_half_update(std::string_view proof);
std::string write_half_update(const HalfUpdate& update);
// The update of a half of `participants`, none for bytes that are not one.
std::optional<HalfUpdate> read_half_update(std::string_view proof, std::size_t participants);

// The update with which the second halves begin: the entity's new tallies
// and score ciphertexts, one score proof (kavori/proof/score_proof.hpp) per
// participant that the ciphertext and the tally encrypt one score. Proof
// string: the header of kind "score-update", then the N score proofs one
// after another (all of one size).
bool is_score_update(std::string_view proof);
std::string write_score_update(const std::vector<std::string>& scoreProofs);
// The N score proofs; none unless the bytes split into N proofs of one size.
std::optional<std::vector<std::string>> read_score_update(std::string_view proof, std::size_t participants);

}  // namespace kavori::detail
