#include "kavori/protocol/column_block.hpp"

#include <algorithm>
#include <atomic>
#include <span>
#include <stdexcept>
#include <string>

#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/epoch_half_matrices.hpp"
#include "kavori/proof/tally_proof.hpp"

namespace kavori {

namespace {

std::atomic<std::size_t> heldCells{0};
std::atomic<std::size_t> peakCells{0};

// Row chunks per column of a sum. Each chunk's sum is four pieces of work
// (its GT components run in parallel too), so a sum is cut into chunks only
// while there are fewer columns than `busyColumns`, and no chunk is under
// eight rows, since each costs four final exponentiations of its own. The
// cut depends on the shape alone, not on the thread limit, so that the work
// done (and every operation count) is the same for every thread count;
// sixteen columns keep sixty-four pieces in flight.
std::size_t tally_chunks(std::size_t columns, std::size_t rows) {
  constexpr std::size_t busyColumns = 16;
  constexpr std::size_t minRows = 8;
  if (columns == 0 || columns >= busyColumns) return 1;
  return std::max<std::size_t>(1, std::min((busyColumns + columns - 1) / columns, rows / minRows));
}

}  // namespace

ColumnBlock::ColumnBlock(std::size_t rows, std::size_t columns) : rowCount(rows), cells(rows * columns) {
  count(cells.size(), 0);
}

ColumnBlock::ColumnBlock(const ColumnBlock& b) : rowCount(b.rowCount), cells(b.cells) { count(cells.size(), 0); }

ColumnBlock::ColumnBlock(ColumnBlock&& b) noexcept : rowCount(b.rowCount), cells(std::move(b.cells)) {
  b.rowCount = 0;
  b.cells.clear();
}

ColumnBlock& ColumnBlock::operator=(const ColumnBlock& b) {
  if (this != &b) {
    const std::size_t before = cells.size();
    cells = b.cells;
    rowCount = b.rowCount;
    count(cells.size(), before);
  }
  return *this;
}

ColumnBlock& ColumnBlock::operator=(ColumnBlock&& b) noexcept {
  if (this != &b) {
    count(0, cells.size());
    cells = std::move(b.cells);
    rowCount = b.rowCount;
    b.cells.clear();
    b.rowCount = 0;
  }
  return *this;
}

ColumnBlock::~ColumnBlock() { count(0, cells.size()); }

void ColumnBlock::count(std::size_t added, std::size_t removed) {
  const std::size_t now = heldCells.fetch_add(added) + added;
  heldCells.fetch_sub(removed);
  std::size_t peak = peakCells.load();
  while (now > peak && !peakCells.compare_exchange_weak(peak, now)) {
  }
}

std::size_t ColumnBlock::held_cells() { return heldCells.load(); }

std::size_t ColumnBlock::peak_cells() { return peakCells.load(); }

void ColumnBlock::rerandomize(const BGNPublicKey& key) {
  kavori::parallel_for(cells.size(), [&](std::size_t i) { cells[i] = key.rerandomize(cells[i]); });
}

// Every column is one sum of products of its votes with the prepared
// weights, not re-randomised (the server decides what leaves it). The sums are spread over the threads by
// column, and columns are cut into row chunks (whose GT sums are then added)
// when there are too few of them to keep a machine's threads busy. The sums do not
// depend on the chunks or on the thread count.
std::vector<Quadripoint> ColumnBlock::column_sums(const BGNPublicKey& key,
                                                  const std::vector<TwistBipoint>& weights,
                                                  PhaseObserver* progress) const {
  if (weights.size() != rowCount)
    throw std::invalid_argument("column sums: " + std::to_string(weights.size()) + " weights for " +
                                std::to_string(rowCount) + " rows");
  const std::size_t n = rowCount;
  const std::size_t width = columns();
  std::vector<PreparedTwistBipoint> prepared(n);
  kavori::parallel_for(n, [&](std::size_t r) { prepared[r] = PreparedTwistBipoint(weights[r]); });

  const std::size_t chunks = tally_chunks(width, n);
  std::vector<Quadripoint> partial(width * chunks);
  kavori::parallel_for(width * chunks, [&](std::size_t k) {
    const std::size_t c = k / chunks, begin = k % chunks * n / chunks, end = (k % chunks + 1) * n / chunks;
    partial[k] = key.homomorphic_sum_of_products_no_rerandomize(
        std::span<const CurveBipoint>(cells).subspan(c * n + begin, end - begin),
        std::span<const PreparedTwistBipoint>(prepared).subspan(begin, end - begin));
    if (progress) progress->tally_progress(end - begin);
  });

  std::vector<Quadripoint> sums(width);
  kavori::parallel_for(width, [&](std::size_t c) {
    Quadripoint& sum = sums[c];
    sum = partial[c * chunks];
    for (std::size_t part = 1; part < chunks; ++part)
      sum = key.homomorphic_addition_no_rerandomize(sum, partial[c * chunks + part]);
  });
  return sums;
}

std::vector<Transcript::Digest> ColumnBlock::tally_column_digests(std::size_t first) const {
  std::vector<Transcript::Digest> digests(columns());
  kavori::parallel_for(columns(), [&](std::size_t c) {
    digests[c] = tally_column_digest(std::span<const CurveBipoint>(cells).subspan(c * rowCount, rowCount), first + c);
  });
  return digests;
}

std::vector<CurveBipoint> ColumnBlock::tally_fold(std::span<const ScalarModN> weights) const {
  if (weights.size() != columns())
    throw std::invalid_argument("tally fold: " + std::to_string(weights.size()) + " weights for " +
                                std::to_string(columns()) + " columns");
  return kavori::tally_fold([this](std::size_t r, std::size_t c) -> const CurveBipoint& { return cell(r, c); },
                            rowCount, weights);
}

CurveBipoint ColumnBlock::matrix_fold(std::span<const ScalarModN> rows, std::span<const ScalarModN> columns) const {
  if (rows.size() != rowCount || columns.size() != this->columns())
    throw std::invalid_argument("matrix fold: the weights do not fit the block");
  return kavori::matrix_fold([this](std::size_t r, std::size_t c) -> const CurveBipoint& { return cell(r, c); },
                             rowCount, rows, columns);
}

void ColumnBlock::rerandomize(const BGNPublicKey& key, const ScalarModN& seed, std::size_t first) {
  const std::size_t width = columns();
  kavori::parallel_for(rowCount, [&](std::size_t r) {
    const std::vector<ScalarModN> sigma = cell_randomness(seed, r, first, width);
    for (std::size_t c = 0; c < width; ++c) {
      CurveBipoint& x = cells[c * rowCount + r];
      x = key.rerandomize(x, sigma[c].to_scalar());
    }
  });
}

std::vector<CurveBipoint> ColumnBlock::row_piece(std::size_t row) const {
  std::vector<CurveBipoint> piece;
  piece.reserve(columns());
  for (std::size_t c = 0; c < columns(); ++c) piece.push_back(cell(row, c));
  return piece;
}

void ColumnBlock::set_row_piece(std::size_t row, const CurveBipoint* piece) {
  for (std::size_t c = 0; c < columns(); ++c) cells[c * rowCount + row] = piece[c];
}

std::vector<CurveBipoint> ColumnBlock::extract(std::size_t column, const std::vector<std::size_t>& source) const {
  std::vector<CurveBipoint> kept;
  kept.reserve(source.size());
  for (std::size_t from : source)
    if (from != fresh) kept.push_back(cell(from, column));
  return kept;
}

void ColumnBlock::place_column(std::size_t column, const CurveBipoint* extracted,
                               const std::vector<std::size_t>& source, const BGNPublicKey& key,
                               const CurveBipoint& fill) {
  CurveBipoint* target = cells.data() + column * rowCount;
  for (std::size_t r = 0; r < rowCount; ++r)
    target[r] = extracted != nullptr && source[r] != fresh ? *extracted++ : key.rerandomize(fill);
}

}  // namespace kavori
