/*
 * Starts MPI when a Session is built, records this rank's number, the rank count of the run and of
 * this machine, and finalizes MPI when the object dies.
 */
#include "kavori/mpi/session.hpp"

#include <mpi.h>

#include <cstdlib>

#include "kavori/mpi/fault.hpp"

namespace kavori {

Session::Session(int& argc, char**& argv) {
  int provided = 0;
  check(MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided), "MPI_Init_thread");
  check(MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN), "MPI_Comm_set_errhandler");
  if (provided < MPI_THREAD_FUNNELED) end_run("MPI does not allow threads beside the one calling it");
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rankNumber), "MPI_Comm_rank");
  check(MPI_Comm_size(MPI_COMM_WORLD, &rankCount), "MPI_Comm_size");
  // The split groups the ranks that can share memory; only the group's size is kept, so the
  // communicator is freed at once.
  MPI_Comm machine;
  check(MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rankNumber, MPI_INFO_NULL, &machine),
        "MPI_Comm_split_type");
  check(MPI_Comm_size(machine, &localCount), "MPI_Comm_size");
  check(MPI_Comm_free(&machine), "MPI_Comm_free");
}

Session::~Session() { MPI_Finalize(); }

void Session::end_from_root(int status) const {
  if (rankNumber != 0) MPI_Barrier(MPI_COMM_WORLD);
  MPI_Abort(MPI_COMM_WORLD, status);
  std::_Exit(status);
}

}  // namespace kavori
