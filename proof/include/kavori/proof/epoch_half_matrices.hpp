// What the proof of an epoch half (epoch_half_proof.hpp) reads of its two
// vote matrices, V (in) and V' (out), in the few forms it needs, so that the
// cells can stay where they are: in the caller's rows, or in a store whose
// columns are spread over processes. Every form is a sum over columns, so a
// process computes it over the columns it holds and the parts add up:
//   - the digest of every column (tally_column_digest), in column order,
//     which the transcript takes in place of the cells;
//   - the row folds sum_k w_k V'_ik (the compressed rows, N bipoints);
//   - the matrix fold sum_{i,k} a_i b_k M_ik of either matrix, one bipoint
//     (one multi-scalar multiplication of N^2 terms per component);
//   - for the prover, the same fold of the output's re-randomisers sigma_ik,
//     one scalar mod n.
// The re-randomisers of a half's cells come from the witness's seed,
// sigma_ik = cell_randomness(seed, i, k), so a process that holds some
// columns makes and folds their re-randomisers without being sent any.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <span>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/tally_proof.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

enum class HalfMatrix { in, out };

class EpochHalfMatrices {
 public:
  virtual ~EpochHalfMatrices() = default;

  // N: both matrices are N x N.
  virtual std::size_t size() const = 0;
  virtual std::vector<Transcript::Digest> column_digests(HalfMatrix which) const = 0;
  // sum_k weights[k] V'_ik for every row i of the output.
  virtual std::vector<CurveBipoint> row_folds(std::span<const ScalarModN> weights) const = 0;
  // sum_{i,k} rows[i] columns[k] M_ik.
  virtual CurveBipoint fold(HalfMatrix which, std::span<const ScalarModN> rows,
                            std::span<const ScalarModN> columns) const = 0;
  // sum_{i,k} rows[i] columns[k] sigma_ik over the output's re-randomisers
  // (the prover's only).
  virtual ScalarModN randomness_fold(std::span<const ScalarModN> rows, std::span<const ScalarModN> columns) const = 0;
};

// sigma_ik for k = first ... first + count - 1, the re-randomisers of the
// output cells [i][k] of a half whose witness seed is `seed`: each is 64
// bytes of SHA-512 of (seed, i, k) (a transcript of kind
// "epoch-half/cell") reduced mod n.
std::vector<ScalarModN> cell_randomness(const ScalarModN& seed, std::size_t row, std::size_t first,
                                        std::size_t count);

// The forms above over `columns` columns of a matrix of `rows` rows, the
// first being column `first` of the matrix (cells(r, c) its c-th column of
// the view; the weights of the columns are the view's), on the library's
// threads: the matrix fold, and the fold of cell_randomness(seed, r,
// first + c).
CurveBipoint matrix_fold(const VoteCells& cells, std::size_t rows, std::span<const ScalarModN> row_weights,
                         std::span<const ScalarModN> column_weights);
ScalarModN cell_randomness_fold(const ScalarModN& seed, std::size_t first, std::span<const ScalarModN> row_weights,
                                std::span<const ScalarModN> column_weights);

// The two matrices held as rows in this process (the rows must outlive the
// view), and the output's re-randomisers listed (sigma[i][k]; empty for a
// verifier's view).
class RowsHalfMatrices final : public EpochHalfMatrices {
 public:
  using Rows = std::span<const std::vector<CurveBipoint>>;
  RowsHalfMatrices(Rows in, Rows out, std::span<const std::vector<ScalarModN>> sigma = {})
      : in(in), out(out), sigma(sigma) {}

  // Whether both matrices are square of one size, and sigma too if given.
  bool well_formed() const;

  std::size_t size() const override { return in.size(); }
  std::vector<Transcript::Digest> column_digests(HalfMatrix which) const override;
  std::vector<CurveBipoint> row_folds(std::span<const ScalarModN> weights) const override;
  CurveBipoint fold(HalfMatrix which, std::span<const ScalarModN> rows,
                    std::span<const ScalarModN> columns) const override;
  ScalarModN randomness_fold(std::span<const ScalarModN> rows, std::span<const ScalarModN> columns) const override;

 private:
  VoteMatrixView view(HalfMatrix which) const;

  Rows in, out;
  std::span<const std::vector<ScalarModN>> sigma;
};

}  // namespace kavori
