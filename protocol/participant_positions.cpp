/*
 * Turns votes given for named participants into a full row in the servers' order. The constructor
 * looks up each name once on the entity's first server, so there must be one, and row() then only
 * scatters values to the positions found. An epoch re-sorts the participants, so positions found
 * before it must not be used after it.
 */
#include "kavori/protocol/participant_positions.hpp"

#include <stdexcept>
#include <string>

namespace kavori {

namespace {

std::vector<Curvepoint> pseudonyms_of(const std::vector<KavoriClient>& clients) {
  std::vector<Curvepoint> pseudonyms;
  pseudonyms.reserve(clients.size());
  for (const auto& client : clients) pseudonyms.push_back(client.get_pseudonym());
  return pseudonyms;
}

}  // namespace

ParticipantPositions::ParticipantPositions(const KavoriServerEntity& entity, const std::vector<Curvepoint>& pseudonyms)
    : participants(entity.get_servers()[0].participant_count()) {
  const KavoriServer& server = entity.get_servers()[0];
  // One flag per participant exposes a repeated name by its position, which would otherwise let a
  // later vote overwrite an earlier one.
  std::vector<bool> named(participants);
  positions.reserve(pseudonyms.size());
  for (const auto& pseudonym : pseudonyms) {
    const auto position = server.registered_position(pseudonym);
    if (!position) throw std::invalid_argument("vote row: a participant named is not registered");
    if (named[*position]) throw std::invalid_argument("vote row: a participant is named twice");
    named[*position] = true;
    positions.push_back(*position);
  }
}

ParticipantPositions::ParticipantPositions(const KavoriServerEntity& entity, const std::vector<KavoriClient>& clients)
    : ParticipantPositions(entity, pseudonyms_of(clients)) {}

PlainVoteRow ParticipantPositions::row(const std::vector<Scalar>& votes, const std::vector<bool>& replace) const {
  if (votes.size() != positions.size() || replace.size() != positions.size())
    throw std::invalid_argument("vote row: " + std::to_string(votes.size()) + " votes and " +
                                std::to_string(replace.size()) + " replace flags for " +
                                std::to_string(positions.size()) + " participants named");
  // With 4 participants, positions {2, 0}, votes {5, 7} and replace {true, false}, only entry 2 is
  // set, to 5; the others keep a default Scalar and a false flag.
  PlainVoteRow row{std::vector<Scalar>(participants), std::vector<bool>(participants)};
  for (std::size_t k = 0; k < positions.size(); ++k)
    if (replace[k]) {
      row.votes[positions[k]] = votes[k];
      row.replace[positions[k]] = true;
    }
  return row;
}

}  // namespace kavori
