// What one process of a run held at most: the bytes of vote-matrix cells
// that its blocks held at once (ColumnBlock's count, 256 bytes a cell) and
// its peak resident memory.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>

namespace kavori {

struct ProcessMemory {
  std::uint64_t peakCellBytes = 0;
  std::uint64_t peakResidentBytes = 0;
};

// This process's figures so far.
ProcessMemory process_memory();

}  // namespace kavori
