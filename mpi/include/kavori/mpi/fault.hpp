// How a run over MPI ranks fails: one line on standard error that names the
// rank reporting and the cause, then MPI_Abort, which ends every rank of the
// run with a non-zero status. No rank goes on alone after a fault and no
// fault is left to look like success.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <string>
#include <string_view>

namespace kavori {

// Writes "kavori-mpi: rank R: <cause>" (R this process's rank) and aborts the
// whole run with status 1.
[[noreturn]] void end_run(std::string_view cause);

// Ends the run unless code is MPI_SUCCESS; the cause names the call and
// holds MPI's own description of the error.
void check(int code, std::string_view call);

}  // namespace kavori
