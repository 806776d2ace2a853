/*
 * Builds a full vote row in one step from votes keyed by pseudonym or by client, using a temporary
 * ParticipantPositions that rejects unregistered and repeated participants.
 */
#include "kavori/protocol/plain_vote_row.hpp"

#include "kavori/protocol/participant_positions.hpp"

namespace kavori {

PlainVoteRow row_by_pseudonym(const KavoriServerEntity& entity, const std::vector<ParticipantVote>& votes) {
  std::vector<Curvepoint> pseudonyms;
  std::vector<Scalar> values;
  for (const auto& vote : votes) {
    pseudonyms.push_back(vote.participant);
    values.push_back(vote.vote);
  }
  // Naming a participant here means replacing that vote, so every flag is true; participants not
  // named keep false.
  return ParticipantPositions(entity, pseudonyms).row(values, std::vector<bool>(votes.size(), true));
}

PlainVoteRow row_by_registration(const KavoriServerEntity& entity, const std::vector<KavoriClient>& clients,
                                 const std::vector<Scalar>& votes, const std::vector<bool>& replace) {
  return ParticipantPositions(entity, clients).row(votes, replace);
}

}  // namespace kavori
