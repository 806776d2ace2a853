// StoreHalfMatrices: an epoch half's two vote matrices as a server holds
// them, in stores (vote_matrix_store.hpp), for its proof
// (kavori/proof/epoch_half_proof.hpp): every read is done by the stores
// where the cells are, so a matrix spread over processes is proved and
// checked without being gathered. A prover's output store holds the cells
// re-randomised from the witness's seed (VoteMatrixStore::rerandomize), and
// its view is given that seed.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <optional>

#include "kavori/proof/epoch_half_matrices.hpp"
#include "kavori/protocol/vote_matrix_store.hpp"

namespace kavori {

class StoreHalfMatrices final : public EpochHalfMatrices {
 public:
  // The stores must outlive the view.
  StoreHalfMatrices(const VoteMatrixStore& in, const VoteMatrixStore& out, std::optional<ScalarModN> seed = {})
      : in(in), out(out), seed(seed) {}

  // N, or a size no half has (so that every proof fails) when the two
  // stores are of different sizes.
  std::size_t size() const override;
  std::vector<Transcript::Digest> column_digests(HalfMatrix which) const override;
  std::vector<CurveBipoint> row_folds(std::span<const ScalarModN> weights) const override;
  CurveBipoint fold(HalfMatrix which, std::span<const ScalarModN> rows,
                    std::span<const ScalarModN> columns) const override;
  // std::logic_error for a view without the seed.
  ScalarModN randomness_fold(std::span<const ScalarModN> rows, std::span<const ScalarModN> columns) const override;

 private:
  const VoteMatrixStore& store(HalfMatrix which) const { return which == HalfMatrix::in ? in : out; }

  const VoteMatrixStore& in;
  const VoteMatrixStore& out;
  std::optional<ScalarModN> seed;
};

}  // namespace kavori
