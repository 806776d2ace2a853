/*
 * Computes weighted sums over the vote matrix and over the re-randomisers of its cells, both of
 * which the epoch-half proof needs. The free functions work from a cell accessor or from a seed,
 * while RowsHalfMatrices answers the same questions from full rows in memory and passes its cells
 * on through view().
 */
#include "kavori/proof/epoch_half_matrices.hpp"

#include <stdexcept>

#include "detail/shuffle_proof.hpp"
#include "kavori/bgn/threads.hpp"

namespace kavori {

// The transcript holding seed and row is built once and copied for each column, so a value depends
// only on seed, row and absolute column. Any range can therefore be recomputed alone: first = 4,
// count = 2 gives the entries 4 and 5 of the full row.
std::vector<ScalarModN> cell_randomness(const ScalarModN& seed, std::size_t row, std::size_t first,
                                        std::size_t count) {
  Transcript base("epoch-half/cell");
  base.append("seed", seed).append_u64("row", row);
  std::vector<ScalarModN> sigma;
  sigma.reserve(count);
  for (std::size_t k = first; k < first + count; ++k) {
    Transcript t(base);
    sigma.push_back(t.append_u64("column", k).challenge("randomness"));
  }
  return sigma;
}

CurveBipoint matrix_fold(const VoteCells& cells, std::size_t rows, std::span<const ScalarModN> row_weights,
                         std::span<const ScalarModN> column_weights) {
  const std::size_t columns = column_weights.size();
  if (row_weights.size() != rows) throw std::invalid_argument("matrix_fold: one weight per row needed");
  std::vector<CurveBipoint> points(rows * columns);
  std::vector<ScalarModN> scalars(points.size());
  // Each task fills only its own row's slots. With 3 columns, cell (2, 1) lands in slot 7 of both
  // arrays, which keeps point and weight paired.
  parallel_for(rows, [&](std::size_t r) {
    for (std::size_t c = 0; c < columns; ++c) {
      points[r * columns + c] = cells(r, c);
      scalars[r * columns + c] = row_weights[r] * column_weights[c];
    }
  });
  return detail::sum_of_multiples(std::span<const CurveBipoint>(points), scalars);
}

// Row numbers start at 0, while column c of the weights stands for matrix column first + c. Each
// task writes only rows[r], and the sum is taken after all have finished.
ScalarModN cell_randomness_fold(const ScalarModN& seed, std::size_t first, std::span<const ScalarModN> row_weights,
                                std::span<const ScalarModN> column_weights) {
  std::vector<ScalarModN> rows(row_weights.size());
  parallel_for(rows.size(), [&](std::size_t r) {
    const std::vector<ScalarModN> sigma = cell_randomness(seed, r, first, column_weights.size());
    for (std::size_t c = 0; c < sigma.size(); ++c) rows[r] += column_weights[c] * sigma[c];
    rows[r] *= row_weights[r];
  });
  ScalarModN sum;
  for (const ScalarModN& x : rows) sum += x;
  return sum;
}

// An empty sigma is accepted because a verifier has no re-randomisers; only randomness_fold needs
// them.
bool RowsHalfMatrices::well_formed() const {
  const std::size_t n = in.size();
  auto square = [n](auto rows) {
    if (rows.size() != n) return false;
    for (const auto& row : rows)
      if (row.size() != n) return false;
    return true;
  };
  return square(in) && square(out) && (sigma.empty() || square(sigma));
}

std::vector<Transcript::Digest> RowsHalfMatrices::column_digests(HalfMatrix which) const {
  return tally_column_digests(view(which));
}

std::vector<CurveBipoint> RowsHalfMatrices::row_folds(std::span<const ScalarModN> weights) const {
  return tally_fold(view(HalfMatrix::out).cell, out.size(), weights);
}

CurveBipoint RowsHalfMatrices::fold(HalfMatrix which, std::span<const ScalarModN> rows,
                                    std::span<const ScalarModN> columns) const {
  const VoteMatrixView v = view(which);
  return matrix_fold(v.cell, v.size, rows, columns);
}

ScalarModN RowsHalfMatrices::randomness_fold(std::span<const ScalarModN> rows,
                                             std::span<const ScalarModN> columns) const {
  if (sigma.size() != rows.size()) throw std::invalid_argument("randomness_fold: the re-randomisers are not listed");
  ScalarModN sum;
  for (std::size_t i = 0; i < sigma.size(); ++i) {
    ScalarModN row;
    for (std::size_t k = 0; k < columns.size(); ++k) row += columns[k] * sigma[i][k];
    sum += rows[i] * row;
  }
  return sum;
}

VoteMatrixView RowsHalfMatrices::view(HalfMatrix which) const {
  // The accessor captures this local and not `this`.
  const Rows rows = which == HalfMatrix::in ? in : out;
  return {rows.size(), [rows](std::size_t r, std::size_t c) -> const CurveBipoint& { return rows[r][c]; }};
}

}  // namespace kavori
