// Run under mpirun by kavori_mpi_test: the vote matrices and rows spread
// over the ranks keep the stores' contract (tests/protocol/
// vote_store_contract.hpp: a 3 x 3 matrix, fewer columns than 4 ranks,
// rebuilt to 5 x 5 with two newcomers among the others, and every other
// operation, checked against plaintext; epoch halves proved and checked
// with their matrices spread, to the bytes of the proof over lists; a vote
// row checked column by column where the columns are), and after
// a late registration with spread matrices and rows a voter's kept votes
// still concern the participants it meant. Rank 0 checks and prints "ok",
// or what differs, and exits 1.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/mpi/engine.hpp"
#include "kavori/mpi/session.hpp"
#include "kavori/mpi/transport.hpp"
#include "kavori/protocol/server_entity.hpp"
#include "tests/protocol/vote_store_contract.hpp"

using namespace kavori;

namespace {

std::vector<unsigned long> plain(BGN& bgn, const std::vector<CurveBipoint>& row) {
  std::vector<unsigned long> values;
  for (const auto& cell : row) values.push_back(bgn.decrypt(cell).value().get_ui());
  return values;
}

Curvepoint pseudonym_of(const KavoriClient& client) {
  std::string proof;
  return client.get_short_term_public_key(proof);
}

int failures = 0;

void expect(bool holds, const std::string& what) {
  if (holds) return;
  std::cout << "differs: " << what << '\n';
  ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  kavori::Session session(argc, argv);
  const kavori::Transport transport(std::chrono::seconds(60));
  kavori::Engine engine(transport);
  if (session.rank() != 0) {
    engine.serve();
    return 0;
  }
  {
    BGN bgn;
    kavori_test::VoteStoreContract contract(bgn, [](const std::string& what) {
      std::cout << "does not hold: " << what << '\n';
      ++failures;
    });
    contract.matrix(engine.factory());
    contract.half(engine.factory());
    contract.vote_row(engine.factory());
    contract.row(engine.row_factory(), engine.factory());
  }
  {
    // Kept votes follow their participants across a late registration: the
    // re-sort of the epoch moves the columns, the newcomer comes last, and
    // a voter still holding the row of three makes a row of four.
    KavoriServerEntity entity(2, KavoriServer::defaultTally(), engine.factory());
    std::vector<KavoriClient> clients;
    for (int i = 0; i < 3; ++i)
      clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator(), engine.row_factory());
    entity.add_new_clients(clients);
    std::vector<unsigned long> meant(3);
    std::vector<Scalar> votes(3);
    for (std::size_t b = 0; b < 3; ++b) {
      meant[b] = b + 1;
      votes[entity.binary_search(pseudonym_of(clients[b]))] = Scalar(mpz_class(meant[b]));
    }
    std::string proof;
    auto row = clients[0].new_vote_row();
    clients[0].make_votes(proof, *row, votes, std::vector<bool>(3, true));
    entity.receive_vote(proof, *row, pseudonym_of(clients[0]));
    entity.epoch();
    for (auto& client : clients) entity.transmit_score(client);
    KavoriClient late(entity.get_bgn_public_key(), entity.get_blinding_generator(), engine.row_factory());
    entity.add_new_client(late);
    row = clients[0].new_vote_row();
    clients[0].make_votes(proof, *row, std::vector<Scalar>(4), std::vector<bool>(4, false));
    entity.receive_vote(proof, *row, pseudonym_of(clients[0]));
    BGN keys = entity.get_servers()[0].get_bgn_details();
    for (const auto& server : entity.get_servers()) {
      const auto kept = plain(keys, server.get_current_votes_by(proof, pseudonym_of(clients[0])));
      std::vector<unsigned long> expected(4, KavoriServer::defaultVote().value().get_ui());
      for (std::size_t b = 0; b < 3; ++b) expected[server.binary_search(pseudonym_of(clients[b]))] = meant[b];
      expect(kept == expected && server.binary_search(pseudonym_of(late)) == 3, "kept votes after a late registration");
    }
  }
  engine.stop();
  if (failures == 0) std::cout << "ok\n";
  return failures == 0 ? 0 : 1;
}
