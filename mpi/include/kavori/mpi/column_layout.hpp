// Which columns of an N-column matrix each of P ranks holds: consecutive
// blocks, the first N mod P ranks one column more than the others, so that
// every rank holds about N / P columns and ranks beyond the column count
// hold none.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>

namespace kavori {

struct ColumnRange {
  std::size_t first;
  std::size_t count;
};

ColumnRange column_range(std::size_t columns, int ranks, int rank);
// The rank that holds column c.
int column_owner(std::size_t columns, int ranks, std::size_t column);

}  // namespace kavori
