/*
 * Reports two peaks in bytes, the vote cells held in column blocks and the resident memory of the
 * whole process, by scaling a cell count and a kilobyte figure.
 */
#include "kavori/protocol/process_memory.hpp"

#include <sys/resource.h>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/protocol/column_block.hpp"

namespace kavori {

ProcessMemory process_memory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes.
  return {static_cast<std::uint64_t>(ColumnBlock::peak_cells()) * sizeof(CurveBipoint),
          static_cast<std::uint64_t>(usage.ru_maxrss) * 1024};
}

}  // namespace kavori
