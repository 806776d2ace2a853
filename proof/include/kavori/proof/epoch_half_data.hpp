// A half's statement with every list it names owned, for whoever builds
// one: a server proving its half or checking another's, and the tests.
// statement() views the lists (it lives as long as the data and their
// sizes stay), final_state_tree() digests the outputs.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/proof/epoch_half_proof.hpp"
#include "kavori/proof/state_inclusion.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

// The tree over the pseudonyms, rows and score ciphertexts of a second
// half's outputs (state_inclusion.hpp); std::invalid_argument for lists
// that are not one per participant.
FinalStateTree final_state_tree(const EpochHalfLists& out);

struct EpochHalfData {
  EpochHalf half = EpochHalf::first;
  std::uint64_t epoch = 0;
  std::uint64_t server = 0;
  // G' and H' of the BGN public key.
  CurveBipoint curve_subgroup;
  TwistBipoint twist_subgroup;
  Curvepoint link_base, link_image, message_base;
  std::vector<Curvepoint> pseudonyms_in;
  std::vector<TwistBipoint> tallies_in;
  std::vector<std::vector<CurveBipoint>> matrix_in;
  std::vector<Scalar> scores_in;
  std::vector<Curvepoint> key_parts_in, message_parts_in;
  EpochHalfLists out;
  Transcript::Digest final_state{};

  EpochHalfData() = default;
  // The context of a half of `server` in `epoch`, under key; no lists yet.
  EpochHalfData(const BGNPublicKey& key, EpochHalf half, std::uint64_t epoch, std::uint64_t server);

  std::size_t size() const { return pseudonyms_in.size(); }
  EpochHalfStatement statement() const;
};

}  // namespace kavori
