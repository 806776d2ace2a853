#include "kavori/mpi/fault.hpp"

#include <mpi.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>

namespace kavori {

void end_run(std::string_view cause) {
  // A fault met while ending (a failing MPI call in the abort's wake) must
  // not print a second line or recurse.
  static std::atomic<bool> ending{false};
  if (!ending.exchange(true)) {
    int initialized = 0;
    int rank = -1;
    MPI_Initialized(&initialized);
    if (initialized) MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    std::cout.flush();
    // One write, so that Open MPI's notice of the abort cannot land inside it.
    std::cerr << ("kavori-mpi: rank " + std::to_string(rank) + ": " + std::string(cause) + "\n") << std::flush;
  }
  MPI_Abort(MPI_COMM_WORLD, 1);
  std::_Exit(1);
}

void check(int code, std::string_view call) {
  if (code == MPI_SUCCESS) return;
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
  end_run(std::string(call) + " failed: " + (length > 0 ? std::string(text, length) : "error " + std::to_string(code)));
}

}  // namespace kavori
