// ColumnBlock: the cells of a run of consecutive columns of a vote matrix,
// every row of them, column after column. A server's whole matrix is one
// block; a matrix spread over processes is one block per process. Cell
// [r][c] is voter r's vote about participant c, a BGN encryption in G1.
//
// The operations are those of a server's vote-matrix work, each on the
// block's own columns: re-randomisation, the tally's column sums, reading
// and writing a voter's piece of a row, and the rebuild that follows new
// participants and re-sorting. All run over the library's threads.
//
// Every block counts its cells towards the process-wide figures of
// held_cells() and peak_cells(), so a program can say how many bytes of
// cells it held at most.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/protocol/phase_observer.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

class ColumnBlock {
 public:
  // In a rebuild's source map: the participant is new and has no old cells.
  static constexpr std::size_t fresh = std::numeric_limits<std::size_t>::max();

  // No rows, no columns.
  ColumnBlock() = default;
  // rows x columns cells at infinity, to be filled by place_column.
  ColumnBlock(std::size_t rows, std::size_t columns);
  ColumnBlock(const ColumnBlock& b);
  ColumnBlock(ColumnBlock&& b) noexcept;
  ColumnBlock& operator=(const ColumnBlock& b);
  ColumnBlock& operator=(ColumnBlock&& b) noexcept;
  ~ColumnBlock();

  std::size_t rows() const { return rowCount; }
  std::size_t columns() const { return rowCount == 0 ? 0 : cells.size() / rowCount; }

  const CurveBipoint& cell(std::size_t row, std::size_t column) const { return cells[column * rowCount + row]; }

  // Every cell re-randomised.
  void rerandomize(const BGNPublicKey& key);
  // For each column c: the plain sum over r of cell[r][c] (x) weights[r]
  // (not re-randomised), weights holding one G2 ciphertext per row. The observer, if any, hears
  // of the cells as they are done, from any thread.
  std::vector<Quadripoint> column_sums(const BGNPublicKey& key, const std::vector<TwistBipoint>& weights,
                                       PhaseObserver* progress) const;

  // The tally proof's reads of the block (kavori/proof/tally_proof.hpp), on
  // the library's threads: the digest of each of its columns, the first
  // being column `first` of the matrix, and every row's fold over its
  // columns, weights holding one per column of the block.
  std::vector<Transcript::Digest> tally_column_digests(std::size_t first) const;
  std::vector<CurveBipoint> tally_fold(std::span<const ScalarModN> weights) const;

  // An epoch half's reads and re-randomisation of the block
  // (kavori/proof/epoch_half_matrices.hpp), on the library's threads, the
  // block's first column being column `first` of the matrix: the fold
  // sum_{r,c} rows[r] columns[c] cell[r][c] (one weight per column of the
  // block), and every cell re-randomised by cell_randomness(seed, r,
  // first + c).
  CurveBipoint matrix_fold(std::span<const ScalarModN> rows, std::span<const ScalarModN> columns) const;
  void rerandomize(const BGNPublicKey& key, const ScalarModN& seed, std::size_t first);

  // The block's piece of row r: one cell per column, in column order.
  std::vector<CurveBipoint> row_piece(std::size_t row) const;
  // Replaces the block's piece of row r (one cell per column).
  void set_row_piece(std::size_t row, const CurveBipoint* piece);

  // Rebuild after new participants and re-sorting, where source[i] is the
  // old position of the participant now at position i, or fresh.
  // extract: column `column` of this block with its rows in the new order,
  // fresh rows left out.
  std::vector<CurveBipoint> extract(std::size_t column, const std::vector<std::size_t>& source) const;
  // place: column `column` of this (new) block from what extract gave for
  // its old column (null if the column's participant is fresh); every cell
  // of a fresh row or column is a new re-randomisation of fill.
  void place_column(std::size_t column, const CurveBipoint* extracted, const std::vector<std::size_t>& source,
                    const BGNPublicKey& key, const CurveBipoint& fill);

  // Cells held by all blocks of this process now, and at most so far.
  static std::size_t held_cells();
  static std::size_t peak_cells();

 private:
  void count(std::size_t added, std::size_t removed);

  std::size_t rowCount = 0;
  std::vector<CurveBipoint> cells;
};

}  // namespace kavori
