// DistributedVoteRowStore: rank 0's handle on one client's vote row whose
// cells are spread over the ranks of an Engine like the columns of the
// servers' matrices: each rank holds the cells in its columns, makes them
// there from the plain votes of its columns, and copies them between the
// row and its blocks of the matrices.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include "kavori/mpi/engine.hpp"
#include "kavori/protocol/vote_row_store.hpp"

namespace kavori {

class DistributedVoteMatrixStore;

class DistributedVoteRowStore final : public VoteRowStore {
 public:
  DistributedVoteRowStore(Engine& engine, const BGNPublicKey& key);
  ~DistributedVoteRowStore() override;
  DistributedVoteRowStore(const DistributedVoteRowStore&) = delete;
  DistributedVoteRowStore& operator=(const DistributedVoteRowStore&) = delete;

  std::unique_ptr<VoteRowStore> clone() const override;
  std::unique_ptr<VoteRowStore> empty() const override;
  std::size_t size() const override { return engine.row_size(id); }
  std::vector<CurveBipoint> cells() const override { return engine.row_cells(id); }
  void set_cells(const std::vector<CurveBipoint>& cells) override { engine.set_row_cells(id, cells); }
  void assign(const VoteRowStore& other) override;
  // A matrix spread on the same engine gives its row rank by rank.
  void take_row(const VoteMatrixStore& matrix, std::size_t voter) override;
  // From a row spread on the same engine, empty or as long as the votes,
  // every rank makes its cells; otherwise rank 0 makes them all.
  void make_votes(const VoteRowStore& stored, const std::vector<Scalar>& votes,
                  const std::vector<bool>& replace) override;

 private:
  friend class DistributedVoteMatrixStore;
  template <class Store, class Base>
  friend const Store* on_engine(const Base& other, const Engine& engine);

  Engine& engine;
  BGNPublicKey key;
  std::uint64_t id;
};

}  // namespace kavori
