/*
 * Splits columns among ranks in consecutive ranges, in rank order, and finds the rank that holds a
 * given column.
 */
#include "kavori/mpi/column_layout.hpp"

#include <algorithm>

namespace kavori {

// The first columns % ranks ranks get one column more. Ten columns on four ranks give 0-2, 3-5,
// 6-7 and 8-9.
ColumnRange column_range(std::size_t columns, int ranks, int rank) {
  const auto p = static_cast<std::size_t>(ranks);
  const auto q = static_cast<std::size_t>(rank);
  const std::size_t base = columns / p;
  const std::size_t extra = columns % p;
  return {q * base + std::min(q, extra), base + (q < extra ? 1 : 0)};
}

int column_owner(std::size_t columns, int ranks, std::size_t column) {
  const auto p = static_cast<std::size_t>(ranks);
  const std::size_t base = columns / p;
  const std::size_t extra = columns % p;
  const std::size_t wide = extra * (base + 1);
  // With fewer columns than ranks base is 0, but then wide equals columns, so a valid column never
  // reaches the division by base.
  return static_cast<int>(column < wide ? column / (base + 1) : extra + (column - wide) / base);
}

}  // namespace kavori
