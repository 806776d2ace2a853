// Run under mpirun by kavori_mpi_test: every operation of a vote matrix
// spread over the ranks against the same operations on a matrix held whole
// (LocalVoteMatrixStore): a 3 x 3 matrix (fewer columns than 4 ranks)
// rebuilt to 5 x 5 with two newcomers among the others. Rank 0 checks and prints "ok", or what differs, and exits 1.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/mpi/distributed_vote_matrix_store.hpp"
#include "kavori/mpi/engine.hpp"
#include "kavori/mpi/session.hpp"
#include "kavori/mpi/transport.hpp"
#include "kavori/protocol/local_vote_matrix_store.hpp"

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

int failures = 0;

void expect(bool holds, const std::string& what) {
  if (holds) return;
  std::cout << "differs: " << what << '\n';
  ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  kavori::mpi::Session session(argc, argv);
  const kavori::mpi::Transport transport(std::chrono::seconds(60));
  kavori::mpi::Engine engine(transport);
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
    kavori::mpi::DistributedVoteMatrixStore spread(engine, key);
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
    kavori::mpi::DistributedVoteMatrixStore assigned(engine, key);
    assigned.assign(whole);
    expect(assigned.cells() == whole.cells(), "cells assigned from a store held whole");
  }
  engine.stop();
  if (failures == 0) std::cout << "ok\n";
  return failures == 0 ? 0 : 1;
}
