/*
 * Keeps a client's vote row as a plain vector in the process, replacing it whole from a matrix row
 * or from newly made cells.
 */
#include "kavori/protocol/local_vote_row_store.hpp"

#include "kavori/protocol/vote_matrix_store.hpp"

namespace kavori {

VoteRowStoreFactory LocalVoteRowStore::factory() {
  return [](const BGNPublicKey& key) { return std::make_unique<LocalVoteRowStore>(key); };
}

void LocalVoteRowStore::take_row(const VoteMatrixStore& matrix, std::size_t voter) { row = matrix.row(voter); }

void LocalVoteRowStore::make_votes(const VoteRowStore& stored, const std::vector<Scalar>& votes,
                                   const std::vector<bool>& replace) {
  // The new cells are complete before row is assigned, so stored may be this same object.
  row = make_vote_cells(key, stored.cells(), votes, replace);
}

}  // namespace kavori
