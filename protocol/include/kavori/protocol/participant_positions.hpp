// Where the servers keep some participants: for a list of participants named
// by pseudonym (or by the caller's clients), each one's position in the
// servers' order, found once, so that many vote rows of one round are built
// without looking anyone up again (kavori/protocol/plain_vote_row.hpp).
// Good until the next registration or epoch.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <vector>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/plain_vote_row.hpp"
#include "kavori/protocol/server_entity.hpp"

namespace kavori {

class ParticipantPositions {
 public:
  // Throws std::invalid_argument for a pseudonym that is not registered or
  // that is named twice.
  ParticipantPositions(const KavoriServerEntity& entity, const std::vector<Curvepoint>& pseudonyms);
  // The clients' current pseudonyms, in the list's order.
  ParticipantPositions(const KavoriServerEntity& entity, const std::vector<KavoriClient>& clients);

  // The position of the k-th participant named.
  std::size_t position(std::size_t k) const { return positions.at(k); }
  // A row of all the entity's participants: votes[k] about the k-th
  // participant named where replace[k] is set; every other participant keeps
  // its earlier vote. Throws std::invalid_argument unless votes and replace
  // have one entry per participant named.
  PlainVoteRow row(const std::vector<Scalar>& votes, const std::vector<bool>& replace) const;

 private:
  std::size_t participants;
  std::vector<std::size_t> positions;
};

}  // namespace kavori
