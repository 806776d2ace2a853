/*
 * Gives rank 0 a vote matrix whose cells live on all ranks of an Engine, which knows it by id.
 * Single replaced rows are held back in pendingRows and sent together, because each engine call is
 * a round of messages. Whatever reads or changes the stored cells therefore calls flush first,
 * while operations that overwrite the whole matrix drop the rows held back. A new method has to do
 * one or the other, unless it needs no cells.
 */
#include "kavori/mpi/distributed_vote_matrix_store.hpp"

#include <exception>
#include <stdexcept>

#include "kavori/mpi/distributed_vote_row_store.hpp"
#include "detail/on_engine.hpp"

namespace kavori {

namespace {

// Bounds cells, not rows: with 1024 participants the 1024th row held back triggers the flush.
constexpr std::size_t largestPendingCells = std::size_t{1} << 20;

}  // namespace

DistributedVoteMatrixStore::DistributedVoteMatrixStore(Engine& engine, const BGNPublicKey& key)
    : engine(engine), key(key), id(engine.create(key)) {}

DistributedVoteMatrixStore::~DistributedVoteMatrixStore() {
  // While an error unwinds, the run is about to end anyway; the other ranks
  // may no longer be listening. Rows held back die with the matrix.
  if (std::uncaught_exceptions() == 0) engine.release(id);
}

// Const because reading methods need it too: it changes where the rows are kept, not what the
// matrix contains. With nothing held back it sends no message.
void DistributedVoteMatrixStore::flush() const {
  if (pendingRows.empty()) return;
  std::vector<std::size_t> voters;
  std::vector<std::vector<CurveBipoint>> rows;
  for (auto& [voter, row] : pendingRows) {
    voters.push_back(voter);
    rows.push_back(std::move(row));
  }
  pendingRows.clear();
  engine.replace_rows(id, voters, rows);
}

// The copy is a matrix of its own, with its own id. assign flushes this store before the ranks
// copy their blocks.
std::unique_ptr<VoteMatrixStore> DistributedVoteMatrixStore::clone() const {
  auto copy = std::make_unique<DistributedVoteMatrixStore>(engine, key);
  copy->assign(*this);
  return copy;
}

void DistributedVoteMatrixStore::rebuild(const std::vector<std::size_t>& source, const CurveBipoint& fill) {
  // Rows held back are keyed by the old positions, which may belong to other voters after the
  // rebuild.
  flush();
  engine.rebuild(id, source, fill);
}

void DistributedVoteMatrixStore::rerandomize() {
  // A row sent only afterwards would miss the re-randomisation.
  flush();
  engine.rerandomize(id);
}

void DistributedVoteMatrixStore::replace_row(std::size_t voter, const std::vector<CurveBipoint>& votes) {
  const std::size_t n = participants();
  if (voter >= n || votes.size() != n) throw std::invalid_argument("replace_row: no such voter, or a row of the wrong length");
  // A second row for the same voter takes the place of the first, so only the last is sent and the
  // number of pending rows does not grow.
  pendingRows[voter] = votes;
  if (pendingRows.size() * n >= largestPendingCells) flush();
}

// A row on the same engine is moved on each rank without its cells passing through rank 0; any
// other is read out and held back like a plain row.
void DistributedVoteMatrixStore::replace_row_from(std::size_t voter, const VoteRowStore& votes) {
  const auto* distributed = on_engine<DistributedVoteRowStore>(votes, engine);
  if (distributed == nullptr) {
    replace_row(voter, votes.cells());
    return;
  }
  // A row held back for this voter would overwrite this one later.
  flush();
  engine.replace_row_from(id, voter, distributed->id);
}

std::vector<CurveBipoint> DistributedVoteMatrixStore::row(std::size_t voter) const {
  flush();
  return engine.row(id, voter);
}

std::vector<Quadripoint> DistributedVoteMatrixStore::column_sums(const std::vector<TwistBipoint>& weights,
                                                                PhaseObserver* progress) const {
  flush();
  return engine.column_sums(id, weights, progress);
}

std::vector<Transcript::Digest> DistributedVoteMatrixStore::tally_column_digests() const {
  flush();
  return engine.tally_column_digests(id);
}

std::vector<CurveBipoint> DistributedVoteMatrixStore::tally_fold(const std::vector<ScalarModN>& weights) const {
  flush();
  return engine.tally_fold(id, weights);
}

CurveBipoint DistributedVoteMatrixStore::matrix_fold(const std::vector<ScalarModN>& rows,
                                                     const std::vector<ScalarModN>& columns) const {
  flush();
  return engine.matrix_fold(id, rows, columns);
}

void DistributedVoteMatrixStore::rerandomize(const ScalarModN& seed) {
  flush();
  engine.rerandomize(id, seed);
}

ScalarModN DistributedVoteMatrixStore::cell_randomness_fold(const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                                            const std::vector<ScalarModN>& columns) const {
  // Needs no flush: the engine computes this from the seed, the weights and the matrix size,
  // without looking at a cell.
  return engine.cell_randomness_fold(id, seed, rows, columns);
}

std::vector<bool> DistributedVoteMatrixStore::vote_rows_hold(std::span<const VoteRowClaim> claims,
                                                             const VoteRowContext& context) const {
  flush();
  return engine.vote_rows_hold(id, claims, context);
}

void DistributedVoteMatrixStore::assign(const VoteMatrixStore& other) {
  pendingRows.clear();
  if (const auto* distributed = on_engine<DistributedVoteMatrixStore>(other, engine)) {
    // The ranks copy what they hold, so the source's own pending rows must reach them first.
    distributed->flush();
    engine.copy(id, distributed->id);
  } else {
    set_cells(other.cells());
  }
}

VoteMatrixStore::Matrix DistributedVoteMatrixStore::cells() const {
  flush();
  return engine.cells(id);
}

void DistributedVoteMatrixStore::set_cells(const Matrix& matrix) {
  // Otherwise a later flush would write old rows over the new matrix.
  pendingRows.clear();
  engine.set_cells(id, matrix);
}

}  // namespace kavori
