#include "kavori/protocol/plain_vote_row.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace kavori {

namespace {

// A row of the entity's participants that keeps every earlier vote, filled
// in participant by participant.
class RowInProgress {
 public:
  explicit RowInProgress(const KavoriServerEntity& entity)
      : server(entity.get_servers()[0]),
        row{std::vector<Scalar>(server.participant_count()), std::vector<bool>(server.participant_count())},
        named(server.participant_count()) {}

  void place(const Curvepoint& participant, const Scalar& vote, bool replace) {
    const auto position = server.registered_position(participant);
    if (!position) throw std::invalid_argument("vote row: a participant named is not registered");
    if (named[*position]) throw std::invalid_argument("vote row: a participant is named twice");
    named[*position] = true;
    if (replace) {
      row.votes[*position] = vote;
      row.replace[*position] = true;
    }
  }

  PlainVoteRow result() && { return std::move(row); }

 private:
  const KavoriServer& server;
  PlainVoteRow row;
  std::vector<bool> named;
};

}  // namespace

PlainVoteRow row_by_pseudonym(const KavoriServerEntity& entity, const std::vector<ParticipantVote>& votes) {
  RowInProgress row(entity);
  for (const auto& vote : votes) row.place(vote.participant, vote.vote, true);
  return std::move(row).result();
}

PlainVoteRow row_by_registration(const KavoriServerEntity& entity, const std::vector<KavoriClient>& clients,
                                 const std::vector<Scalar>& votes, const std::vector<bool>& replace) {
  if (votes.size() != clients.size() || replace.size() != clients.size())
    throw std::invalid_argument("vote row: " + std::to_string(votes.size()) + " votes and " +
                                std::to_string(replace.size()) + " replace flags for " +
                                std::to_string(clients.size()) + " clients");
  RowInProgress row(entity);
  for (std::size_t k = 0; k < clients.size(); ++k) row.place(clients[k].get_pseudonym(), votes[k], replace[k]);
  return std::move(row).result();
}

}  // namespace kavori
