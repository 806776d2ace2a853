/*
 * Gives rank 0 a vote row whose cells are spread over the ranks of an Engine, named by an id from
 * construction to destruction. If the other store of an operation is on the same engine, only ids,
 * and for new votes the plain votes, are sent and each rank works on its own columns. Otherwise
 * the cells are collected at rank 0 and handed out with set_cells.
 */
#include "kavori/mpi/distributed_vote_row_store.hpp"

#include <exception>

#include "kavori/mpi/distributed_vote_matrix_store.hpp"
#include "detail/on_engine.hpp"

namespace kavori {

DistributedVoteRowStore::DistributedVoteRowStore(Engine& engine, const BGNPublicKey& key)
    : engine(engine), key(key), id(engine.create_row(key)) {}

DistributedVoteRowStore::~DistributedVoteRowStore() {
  // While an error unwinds, the run is about to end anyway; the other ranks
  // may no longer be listening.
  if (std::uncaught_exceptions() == 0) engine.release_row(id);
}

std::unique_ptr<VoteRowStore> DistributedVoteRowStore::clone() const {
  auto copy = std::make_unique<DistributedVoteRowStore>(engine, key);
  copy->assign(*this);
  return copy;
}

std::unique_ptr<VoteRowStore> DistributedVoteRowStore::empty() const {
  return std::make_unique<DistributedVoteRowStore>(engine, key);
}

void DistributedVoteRowStore::assign(const VoteRowStore& other) {
  if (const auto* distributed = on_engine<DistributedVoteRowStore>(other, engine))
    engine.copy_row(id, distributed->id);
  else
    set_cells(other.cells());
}

void DistributedVoteRowStore::take_row(const VoteMatrixStore& matrix, std::size_t voter) {
  const auto* distributed = on_engine<DistributedVoteMatrixStore>(matrix, engine);
  if (distributed == nullptr) {
    set_cells(matrix.row(voter));
    return;
  }
  // The ranks read the row from their blocks, so one still held back at rank 0 must be sent first.
  distributed->flush();
  engine.take_row(id, distributed->id, voter);
}

void DistributedVoteRowStore::make_votes(const VoteRowStore& stored, const std::vector<Scalar>& votes,
                                         const std::vector<bool>& replace) {
  const auto* distributed = on_engine<DistributedVoteRowStore>(stored, engine);
  // Engine::make_row accepts a stored row that is empty or as long as the votes. Other lengths
  // take the local path, where make_vote_cells sees the cells themselves.
  if (distributed != nullptr && (distributed->size() == 0 || distributed->size() == votes.size()))
    engine.make_row(id, distributed->id, votes, replace);
  else
    set_cells(make_vote_cells(key, stored.cells(), votes, replace));
}

}  // namespace kavori
