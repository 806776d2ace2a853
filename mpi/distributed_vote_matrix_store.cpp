#include "kavori/mpi/distributed_vote_matrix_store.hpp"

#include <exception>

namespace kavori::mpi {

DistributedVoteMatrixStore::DistributedVoteMatrixStore(Engine& engine, const BGNPublicKey& key)
    : engine(engine), key(key), id(engine.create(key)) {}

DistributedVoteMatrixStore::~DistributedVoteMatrixStore() {
  // While an error unwinds, the run is about to end anyway; the other ranks
  // may no longer be listening.
  if (std::uncaught_exceptions() == 0) engine.release(id);
}

std::unique_ptr<VoteMatrixStore> DistributedVoteMatrixStore::clone() const {
  auto copy = std::make_unique<DistributedVoteMatrixStore>(engine, key);
  copy->assign(*this);
  return copy;
}

void DistributedVoteMatrixStore::assign(const VoteMatrixStore& other) {
  if (const auto* distributed = dynamic_cast<const DistributedVoteMatrixStore*>(&other);
      distributed != nullptr && &distributed->engine == &engine)
    engine.copy(id, distributed->id);
  else
    set_cells(other.cells());
}

}  // namespace kavori::mpi
