// DistributedVoteMatrixStore: rank 0's handle on one vote matrix whose cells
// are spread over the ranks of an Engine. Every operation is announced to
// the other ranks and done by all of them, each on its block of columns.
//
// Replaced rows are held back on rank 0 and sent out together, as one
// operation, before the next operation of any other kind (or once they hold
// a million cells), so that a round's vote rows cost one message per rank
// and server instead of one per row.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kavori/mpi/engine.hpp"
#include "kavori/protocol/vote_matrix_store.hpp"

namespace kavori {

class DistributedVoteMatrixStore final : public VoteMatrixStore {
 public:
  DistributedVoteMatrixStore(Engine& engine, const BGNPublicKey& key);
  ~DistributedVoteMatrixStore() override;
  DistributedVoteMatrixStore(const DistributedVoteMatrixStore&) = delete;
  DistributedVoteMatrixStore& operator=(const DistributedVoteMatrixStore&) = delete;

  std::unique_ptr<VoteMatrixStore> clone() const override;
  std::size_t participants() const override { return engine.participants(id); }
  void rebuild(const std::vector<std::size_t>& source, const CurveBipoint& fill) override;
  void rerandomize() override;
  void replace_row(std::size_t voter, const std::vector<CurveBipoint>& votes) override;
  // A row spread on the same engine is copied rank by rank, without a
  // message beyond the announcement.
  void replace_row_from(std::size_t voter, const VoteRowStore& votes) override;
  std::vector<CurveBipoint> row(std::size_t voter) const override;
  std::vector<Quadripoint> column_sums(const std::vector<TwistBipoint>& weights,
                                       PhaseObserver* progress) const override;
  // Every rank digests and folds its own columns.
  std::vector<Transcript::Digest> tally_column_digests() const override;
  std::vector<CurveBipoint> tally_fold(const std::vector<ScalarModN>& weights) const override;
  CurveBipoint matrix_fold(const std::vector<ScalarModN>& rows, const std::vector<ScalarModN>& columns) const override;
  void rerandomize(const ScalarModN& seed) override;
  ScalarModN cell_randomness_fold(const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                  const std::vector<ScalarModN>& columns) const override;
  // Every rank checks the cells of its own columns.
  std::vector<bool> vote_rows_hold(std::span<const VoteRowClaim> claims,
                                   const VoteRowContext& context) const override;
  void assign(const VoteMatrixStore& other) override;
  Matrix cells() const override;
  void set_cells(const Matrix& matrix) override;

 private:
  friend class DistributedVoteRowStore;
  template <class Store, class Base>
  friend const Store* on_engine(const Base& other, const Engine& engine);
  // Sends the rows held back.
  void flush() const;

  Engine& engine;
  BGNPublicKey key;
  std::uint64_t id;
  mutable std::map<std::size_t, std::vector<CurveBipoint>> pendingRows;
};

}  // namespace kavori
