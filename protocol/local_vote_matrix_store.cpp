/*
 * Holds all N x N vote cells of a server in one ColumnBlock within the process and turns each
 * store operation into work on that block. Rebuilding and loading fill a second block and move it
 * into place only when it is complete, so the old cells stay readable until then and survive an
 * exception on the way. Wrong row lengths and weight counts are caught here, before the block or
 * the folding code sees the data.
 */
#include "kavori/protocol/local_vote_matrix_store.hpp"

#include <stdexcept>

#include "kavori/bgn/threads.hpp"
#include "kavori/proof/epoch_half_matrices.hpp"

namespace kavori {

VoteMatrixStoreFactory LocalVoteMatrixStore::factory() {
  return [](const BGNPublicKey& key) { return std::make_unique<LocalVoteMatrixStore>(key); };
}

std::unique_ptr<VoteMatrixStore> LocalVoteMatrixStore::clone() const {
  return std::make_unique<LocalVoteMatrixStore>(*this);
}

void LocalVoteMatrixStore::rebuild(const std::vector<std::size_t>& source, const CurveBipoint& fill) {
  ColumnBlock rebuilt(source.size(), source.size());
  // Task j writes only column j of the new block and reads the old one, so the columns need no
  // order among themselves. With source {1, fresh, 0}, column 0 comes from old column 1, column 1
  // is made from fill alone, and cell [0][2] is the old [1][0].
  kavori::parallel_for(source.size(), [&](std::size_t j) {
    if (source[j] == ColumnBlock::fresh) {
      rebuilt.place_column(j, nullptr, source, key, fill);
    } else {
      const std::vector<CurveBipoint> kept = block.extract(source[j], source);
      rebuilt.place_column(j, kept.data(), source, key, fill);
    }
  });
  block = std::move(rebuilt);
}

void LocalVoteMatrixStore::rerandomize() { block.rerandomize(key); }

void LocalVoteMatrixStore::replace_row(std::size_t voter, const std::vector<CurveBipoint>& votes) {
  // The block receives a bare pointer without a length, so a short row has to be stopped here.
  if (votes.size() != block.columns()) throw std::invalid_argument("replace_row: row of the wrong length");
  block.set_row_piece(voter, votes.data());
}

std::vector<CurveBipoint> LocalVoteMatrixStore::row(std::size_t voter) const { return block.row_piece(voter); }

std::vector<Quadripoint> LocalVoteMatrixStore::column_sums(const std::vector<TwistBipoint>& weights,
                                                          PhaseObserver* progress) const {
  return block.column_sums(key, weights, progress);
}

ScalarModN LocalVoteMatrixStore::cell_randomness_fold(const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                                      const std::vector<ScalarModN>& columns) const {
  if (rows.size() != block.rows() || columns.size() != block.rows())
    throw std::invalid_argument("cell_randomness_fold: N weights of each kind needed");
  // The qualification is needed: inside the class the plain name finds this member, which hides
  // the free function.
  return kavori::cell_randomness_fold(seed, 0, rows, columns);
}

std::vector<bool> LocalVoteMatrixStore::vote_rows_hold(std::span<const VoteRowClaim> claims,
                                                       const VoteRowContext& context) const {
  const std::size_t n = block.rows();
  VoteRowBatchVerifier batch;
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < claims.size(); ++i) {
    const VoteRowClaim& c = claims[i];
    // A claim that does not fit the matrix never enters the batch, and its answer stays false. The
    // voter is checked before row_piece reads that row.
    if (c.voter >= n || c.row.size() != n || context.participants != n) continue;
    const std::vector<CurveBipoint> previous = block.row_piece(c.voter);
    batch.add({key, c.voteValues, c.freshGenerator, c.pseudonym, c.row, previous}, c.proof, context);
    added.push_back(i);
  }
  const std::vector<bool> each = batch.verify_each();
  std::vector<bool> holds(claims.size(), false);
  // Batch results are numbered by order of adding, so added leads them back to their claims. If
  // the second of three claims is skipped, added is {0, 2} and each[1] lands in holds[2].
  for (std::size_t k = 0; k < added.size(); ++k) holds[added[k]] = each[k];
  return holds;
}

void LocalVoteMatrixStore::assign(const VoteMatrixStore& other) {
  // The cast gives null for any other kind of store, whose cells are then copied out as a whole
  // matrix first.
  if (const auto* local = dynamic_cast<const LocalVoteMatrixStore*>(&other))
    block = local->block;
  else
    set_cells(other.cells());
}

VoteMatrixStore::Matrix LocalVoteMatrixStore::cells() const {
  Matrix matrix;
  matrix.reserve(block.rows());
  for (std::size_t r = 0; r < block.rows(); ++r) matrix.push_back(block.row_piece(r));
  return matrix;
}

void LocalVoteMatrixStore::set_cells(const Matrix& matrix) {
  ColumnBlock cells(matrix.size(), matrix.size());
  for (std::size_t r = 0; r < matrix.size(); ++r) {
    // The number of rows sets the expected width. Throwing here leaves the present block
    // untouched, while an empty matrix passes and leaves a store of no participants.
    if (matrix[r].size() != matrix.size()) throw std::invalid_argument("set_cells: the matrix is not square");
    cells.set_row_piece(r, matrix[r].data());
  }
  block = std::move(cells);
}

}  // namespace kavori
