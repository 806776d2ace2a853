// DistributedVoteMatrixStore: rank 0's handle on one vote matrix whose cells
// are spread over the ranks of an Engine. Every operation is announced to
// the other ranks and done by all of them, each on its block of columns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kavori/mpi/engine.hpp"
#include "kavori/protocol/vote_matrix_store.hpp"

namespace kavori::mpi {

class DistributedVoteMatrixStore final : public VoteMatrixStore {
 public:
  DistributedVoteMatrixStore(Engine& engine, const BGNPublicKey& key);
  ~DistributedVoteMatrixStore() override;
  DistributedVoteMatrixStore(const DistributedVoteMatrixStore&) = delete;
  DistributedVoteMatrixStore& operator=(const DistributedVoteMatrixStore&) = delete;

  std::unique_ptr<VoteMatrixStore> clone() const override;
  std::size_t participants() const override { return engine.participants(id); }
  void rebuild(const std::vector<std::size_t>& source, const CurveBipoint& fill) override {
    engine.rebuild(id, source, fill);
  }
  void rerandomize() override { engine.rerandomize(id); }
  void replace_row(std::size_t voter, const std::vector<CurveBipoint>& votes) override {
    engine.replace_row(id, voter, votes);
  }
  std::vector<CurveBipoint> row(std::size_t voter) const override { return engine.row(id, voter); }
  std::vector<Quadripoint> column_sums(const std::vector<TwistBipoint>& weights,
                                       PhaseObserver* progress) const override {
    return engine.column_sums(id, weights, progress);
  }
  void assign(const VoteMatrixStore& other) override;
  Matrix cells() const override { return engine.cells(id); }
  void set_cells(const Matrix& matrix) override { engine.set_cells(id, matrix); }

 private:
  Engine& engine;
  BGNPublicKey key;
  std::uint64_t id;
};

}  // namespace kavori::mpi
