// LocalVoteMatrixStore: a server's vote matrix held whole in this process, as
// one block of all its columns.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <memory>
#include <vector>

#include "kavori/protocol/column_block.hpp"
#include "kavori/protocol/vote_matrix_store.hpp"

namespace kavori {

// Forwards the proof reads and the seeded re-randomisation to a single ColumnBlock, so nothing has
// to be gathered from elsewhere. The block keeps no key, so the store holds its own copy and
// passes it in. A new store has a default-built block and therefore zero participants until cells
// are put in.
class LocalVoteMatrixStore final : public VoteMatrixStore {
 public:
  explicit LocalVoteMatrixStore(const BGNPublicKey& key) : key(key) {}

  // A factory for servers that keep their cells here.
  static VoteMatrixStoreFactory factory();

  std::unique_ptr<VoteMatrixStore> clone() const override;
  std::size_t participants() const override { return block.rows(); }
  void rebuild(const std::vector<std::size_t>& source, const CurveBipoint& fill) override;
  void rerandomize() override;
  void replace_row(std::size_t voter, const std::vector<CurveBipoint>& votes) override;
  std::vector<CurveBipoint> row(std::size_t voter) const override;
  std::vector<Quadripoint> column_sums(const std::vector<TwistBipoint>& weights, PhaseObserver* progress) const override;
  // The block begins at the matrix's column 0, so the block's column numbers are the matrix's own;
  // another offset would number the digests wrongly.
  std::vector<Transcript::Digest> tally_column_digests() const override { return block.tally_column_digests(0); }
  std::vector<CurveBipoint> tally_fold(const std::vector<ScalarModN>& weights) const override {
    return block.tally_fold(weights);
  }
  CurveBipoint matrix_fold(const std::vector<ScalarModN>& rows, const std::vector<ScalarModN>& columns) const override {
    return block.matrix_fold(rows, columns);
  }
  // With first = 0, cell [2][5] takes cell_randomness(seed, 2, 0 + 5), the same scalar a block
  // starting at column 4 derives for its local column 1.
  void rerandomize(const ScalarModN& seed) override { block.rerandomize(key, seed, 0); }
  ScalarModN cell_randomness_fold(const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                  const std::vector<ScalarModN>& columns) const override;
  std::vector<bool> vote_rows_hold(std::span<const VoteRowClaim> claims,
                                   const VoteRowContext& context) const override;
  void assign(const VoteMatrixStore& other) override;
  Matrix cells() const override;
  void set_cells(const Matrix& matrix) override;

 private:
  BGNPublicKey key;
  ColumnBlock block;
};

}  // namespace kavori
