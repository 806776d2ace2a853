/*
 * Answers the epoch-half proof's queries about the vote matrix before and after the shuffle by
 * passing each one to the input or output store, which hashes or folds its own cells, so no matrix
 * is copied out here.
 */
#include "kavori/protocol/store_half_matrices.hpp"

#include <limits>
#include <stdexcept>

namespace kavori {

namespace {

std::vector<ScalarModN> list(std::span<const ScalarModN> s) { return {s.begin(), s.end()}; }

}  // namespace

std::size_t StoreHalfMatrices::size() const {
  const std::size_t n = in.participants();
  // Stores that disagree on the participant count report the largest size_t, which no real list
  // length matches.
  return out.participants() == n ? n : std::numeric_limits<std::size_t>::max();
}

std::vector<Transcript::Digest> StoreHalfMatrices::column_digests(HalfMatrix which) const {
  return store(which).tally_column_digests();
}

std::vector<CurveBipoint> StoreHalfMatrices::row_folds(std::span<const ScalarModN> weights) const {
  return out.tally_fold(list(weights));
}

CurveBipoint StoreHalfMatrices::fold(HalfMatrix which, std::span<const ScalarModN> rows,
                                     std::span<const ScalarModN> columns) const {
  return store(which).matrix_fold(list(rows), list(columns));
}

ScalarModN StoreHalfMatrices::randomness_fold(std::span<const ScalarModN> rows,
                                              std::span<const ScalarModN> columns) const {
  // Only the prover passes in the seed its shuffle used.
  if (!seed) throw std::logic_error("randomness_fold: a verifier's matrices have no re-randomisers");
  return out.cell_randomness_fold(*seed, list(rows), list(columns));
}

}  // namespace kavori
