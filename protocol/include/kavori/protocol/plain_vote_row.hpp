// A client's vote row before encryption, in the order the servers keep:
// position i of a row is about the participant at position i of the
// servers' pseudonyms, which is neither the order in which participants
// registered nor one that lasts (every epoch re-sorts by the new
// pseudonyms; participants registered since the last epoch follow the
// others, in registration order). The builders below take votes given per
// participant, by pseudonym or by registration index, and put each where
// the servers expect it, so that the order is Kavori's business; the result
// goes to KavoriClient::make_votes as it is, and the row it makes to
// KavoriServerEntity::receive_vote. A row is good until the next
// registration or epoch.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <vector>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/server_entity.hpp"

namespace kavori {

struct PlainVoteRow {
  // votes[i], where replace[i] is set, is the new vote about the participant
  // at position i; elsewhere the client's earlier vote stays (votes[i] is 0).
  std::vector<Scalar> votes;
  std::vector<bool> replace;

  bool operator==(const PlainVoteRow&) const = default;
};

// One new vote about the participant with this pseudonym.
struct ParticipantVote {
  Curvepoint participant;
  Scalar vote;
};

// A row of the entity's current participants with the given new votes;
// every participant not named keeps its earlier vote. Throws
// std::invalid_argument for a pseudonym that is not registered or that is
// named twice.
PlainVoteRow row_by_pseudonym(const KavoriServerEntity& entity, const std::vector<ParticipantVote>& votes);

// The same with the participants named by registration index: clients[k] is
// the k-th participant the caller registered (its list, in registration
// order), votes[k] the vote about it and replace[k] whether the vote is new.
// Throws std::invalid_argument unless votes and replace have one entry per
// client, and for a client the entity has not registered. It looks every
// client up; for the rows of many voters in one round, find the positions
// once with ParticipantPositions (kavori/protocol/participant_positions.hpp).
PlainVoteRow row_by_registration(const KavoriServerEntity& entity, const std::vector<KavoriClient>& clients,
                                 const std::vector<Scalar>& votes, const std::vector<bool>& replace);

}  // namespace kavori
