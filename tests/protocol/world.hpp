// A whole system in one place: an entity of servers and the clients it has
// registered, every party reporting its refusals to one list, and the round
// in which every client votes 1 about everyone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kavori/protocol/server_entity.hpp"
#include "tests/protocol/fixtures.hpp"

namespace kavori_test {

// `servers` servers and `participants` clients (by default two and three),
// all registered with score 1; after a round every honest score is the number
// of clients.
struct World {
  Refusals refusals;
  KavoriServerEntity entity;
  std::vector<KavoriClient> clients;

  explicit World(ProofMode mode, std::size_t servers = 2, std::size_t participants = 3)
      : entity(servers, scalar(1), LocalVoteMatrixStore::factory(), ProofSettings{mode, 4}) {
    entity.set_refusal_reporter(&refusals);
    for (std::size_t i = 0; i < participants; ++i) {
      clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator(), LocalVoteRowStore::factory(),
                           entity.get_proof_settings());
      clients.back().set_refusal_reporter(&refusals, i);
    }
    entity.add_new_clients(clients);
  }
  // Every party reports to `refusals` by its address.
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Every client votes 1 about everyone, replacing every vote.
  void vote() {
    const Transcript::Digest order = entity.pseudonym_order();
    for (auto& client : clients) {
      client.set_pseudonym_order(order);
      std::string proof, keyProof;
      std::vector<CurveBipoint> row;
      client.make_votes(proof, row, std::vector<Scalar>(clients.size(), scalar(1)),
                        std::vector<bool>(clients.size(), true));
      entity.receive_vote(proof, row, client.get_short_term_public_key(keyProof));
    }
  }

  // The votes, an epoch, and every client's new score handed to it.
  void round() {
    vote();
    entity.epoch();
    for (auto& client : clients) entity.transmit_score(client);
  }

  std::vector<unsigned long> scores() const {
    std::vector<unsigned long> result;
    for (const auto& client : clients) result.push_back(client.get_score().value().get_ui());
    return result;
  }
};

}  // namespace kavori_test
