// Run under mpirun by kavori_mpi_test: every operation of a vote matrix
// spread over the ranks against the same operations on a matrix held whole
// (LocalVoteMatrixStore): a 3 x 3 matrix (fewer columns than 4 ranks)
// rebuilt to 5 x 5 with two newcomers among the others; then every
// operation of a client's vote row spread over the ranks against a row held
// whole (LocalVoteRowStore), and a late registration with spread matrices
// and rows after which a voter's kept votes still concern the participants
// it meant. Rank 0 checks and prints "ok", or what differs, and exits 1.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/mpi/distributed_vote_matrix_store.hpp"
#include "kavori/mpi/distributed_vote_row_store.hpp"
#include "kavori/mpi/engine.hpp"
#include "kavori/mpi/session.hpp"
#include "kavori/mpi/transport.hpp"
#include "kavori/protocol/local_vote_matrix_store.hpp"
#include "kavori/protocol/local_vote_row_store.hpp"
#include "kavori/protocol/server_entity.hpp"

using namespace kavori;

namespace {

using Matrix = VoteMatrixStore::Matrix;

std::vector<std::vector<unsigned long>> plain(BGN& bgn, const Matrix& cells) {
  std::vector<std::vector<unsigned long>> values;
  for (const auto& row : cells) {
    values.emplace_back();
    for (const auto& cell : row) values.back().push_back(bgn.decrypt(cell).value().get_ui());
  }
  return values;
}

std::vector<unsigned long> plain(BGN& bgn, const std::vector<CurveBipoint>& row) { return plain(bgn, Matrix{row}).at(0); }

std::vector<Scalar> scalars(const std::vector<unsigned long>& values) {
  std::vector<Scalar> out;
  for (unsigned long v : values) out.emplace_back(mpz_class(v));
  return out;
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
    const BGNPublicKey key = bgn.get_public_key();
    const auto encrypted = [&](unsigned long v) {
      CurveBipoint c;
      key.encrypt(c, Scalar(mpz_class(v)));
      return c;
    };
    Matrix cells(3);
    for (unsigned r = 0; r < 3; ++r)
      for (unsigned c = 0; c < 3; ++c) cells[r].push_back(encrypted((r * 3 + c) % 4));
    kavori::DistributedVoteMatrixStore spread(engine, key);
    LocalVoteMatrixStore whole(key);
    spread.set_cells(cells);
    whole.set_cells(cells);
    expect(spread.cells() == whole.cells(), "cells after set_cells");

    const std::vector<std::size_t> source = {2, ColumnBlock::fresh, 0, ColumnBlock::fresh, 1};
    const CurveBipoint fill = encrypted(0);
    spread.rebuild(source, fill);
    whole.rebuild(source, fill);
    expect(spread.participants() == 5, "participants after the rebuild");
    expect(plain(bgn, spread.cells()) == plain(bgn, whole.cells()), "votes after the rebuild");
    expect(spread.row(0)[2] == whole.row(0)[2], "a kept cell after the rebuild");

    std::vector<CurveBipoint> votes;
    for (unsigned c = 0; c < 5; ++c) votes.push_back(encrypted(3 - c % 4));
    spread.replace_row(4, votes);
    whole.replace_row(4, votes);
    spread.replace_row(1, votes);
    whole.replace_row(1, votes);
    expect(spread.row(4) == votes && spread.row(1) == votes, "replaced rows");
    const Matrix before = spread.cells();
    spread.rerandomize();
    expect(plain(bgn, spread.cells()) == plain(bgn, before) && spread.cells() != before, "re-randomised cells");

    std::vector<TwistBipoint> weights(5);
    for (unsigned r = 0; r < 5; ++r) bgn.encrypt(weights[r], Scalar(mpz_class(r + 1)));
    const auto spreadSums = spread.column_sums(weights, nullptr);
    const auto wholeSums = whole.column_sums(weights, nullptr);
    for (unsigned c = 0; c < 5; ++c)
      expect(bgn.decrypt(spreadSums[c]) == bgn.decrypt(wholeSums[c]), "column sum " + std::to_string(c));

    const auto copy = spread.clone();
    spread.rerandomize();
    expect(plain(bgn, copy->cells()) == plain(bgn, spread.cells()) && copy->cells() != spread.cells(),
           "an independent copy");
    kavori::DistributedVoteMatrixStore assigned(engine, key);
    assigned.assign(whole);
    expect(assigned.cells() == whole.cells(), "cells assigned from a store held whole");

    // A client's row: taken from a matrix, made from votes (from a stored
    // row as long as the votes, an empty one, a shorter one), put into a
    // matrix, copied.
    using kavori::DistributedVoteRowStore;
    DistributedVoteRowStore spreadRow(engine, key);
    LocalVoteRowStore wholeRow(key);
    spreadRow.take_row(spread, 4);
    wholeRow.take_row(whole, 4);
    expect(spreadRow.size() == 5 && spreadRow.cells() == spread.row(4), "a row taken from the matrix");
    const auto sent = scalars({1, 2, 3, 0, 1});
    const std::vector<bool> replace = {true, false, true, false, false};
    const unsigned long fallback = KavoriServer::defaultVote().value().get_ui();
    const auto stored = plain(bgn, wholeRow.cells());
    DistributedVoteRowStore shorter(engine, key), blank(engine, key);
    const auto taken = spreadRow.cells();
    shorter.set_cells(std::vector<CurveBipoint>(taken.begin(), taken.begin() + 3));
    const struct {
      const VoteRowStore* from;
      std::vector<unsigned long> expected;
      const char* what;
    } makes[] = {
        {&spreadRow, {1, stored[1], 3, stored[3], stored[4]}, "votes made from a stored row"},
        {&blank, {1, fallback, 3, fallback, fallback}, "votes made from an empty row"},
        {&shorter, {1, stored[1], 3, fallback, fallback}, "votes made from a shorter row"},
    };
    for (const auto& make : makes) {
      DistributedVoteRowStore made(engine, key);
      made.make_votes(*make.from, sent, replace);
      LocalVoteRowStore madeWhole(key);
      madeWhole.make_votes(*make.from, sent, replace);
      expect(plain(bgn, made.cells()) == make.expected && plain(bgn, madeWhole.cells()) == make.expected, make.what);
    }
    DistributedVoteRowStore made(engine, key);
    made.make_votes(spreadRow, sent, replace);
    expect(made.cells()[1] != spreadRow.cells()[1], "a kept vote re-randomised");
    spread.replace_row(2, votes);  // held back, then overtaken
    spread.replace_row_from(2, made);
    expect(spread.row(2) == made.cells(), "a row put into the matrix");
    const auto copied = made.clone();
    made.assign(wholeRow);
    expect(copied->cells() != made.cells() && made.cells() == wholeRow.cells(), "rows copied and assigned");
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
