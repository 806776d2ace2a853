/*
 * Gathers the two sides of an epoch half into the statement that is proved and checked. The
 * constructor takes the two subgroup generators from the key, and statement() copies them with the
 * input lists and the members of `out`, so later changes to the data do not reach a statement
 * already made.
 */
#include "kavori/proof/epoch_half_data.hpp"

namespace kavori {

FinalStateTree final_state_tree(const EpochHalfLists& out) {
  return FinalStateTree(out.pseudonyms, out.matrix, out.key_parts, out.message_parts);
}

EpochHalfData::EpochHalfData(const BGNPublicKey& key, EpochHalf half, std::uint64_t epoch, std::uint64_t server)
    : half(half),
      epoch(epoch),
      server(server),
      curve_subgroup(key.get_bipoint_curve_subgroup_gen()),
      twist_subgroup(key.get_bipoint_twist_subgroup_gen()) {}

EpochHalfStatement EpochHalfData::statement() const {
  EpochHalfStatement s;
  s.epoch = epoch;
  s.server = server;
  s.half = half;
  s.curve_subgroup = curve_subgroup;
  s.twist_subgroup = twist_subgroup;
  s.link_base = link_base;
  s.link_image = link_image;
  s.pseudonyms_in = pseudonyms_in;
  s.pseudonyms_out = out.pseudonyms;
  s.tallies_in = tallies_in;
  s.tallies_out = out.tallies;
  s.matrix_in = matrix_in;
  s.matrix_out = out.matrix;
  s.scores_in = scores_in;
  s.scores_out = out.scores;
  s.message_base = message_base;
  s.key_parts_in = key_parts_in;
  s.message_parts_in = message_parts_in;
  s.key_parts_out = out.key_parts;
  s.message_parts_out = out.message_parts;
  // Copied as stored: it is not recomputed from `out`, so it must be set before this call.
  s.final_state = final_state;
  return s;
}

}  // namespace kavori
