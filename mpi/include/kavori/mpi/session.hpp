// Session: MPI for the lifetime of one object. MPI is initialised with only
// the main thread calling it (the library's worker threads never do), and
// every MPI call on the world communicator returns its errors instead of
// ending the process, so that each is checked (fault.hpp).
#pragma once

#include "kavori/kit/cxx20.hpp"

namespace kavori {

class Session {
 public:
  Session(int& argc, char**& argv);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int rank() const { return rankNumber; }
  int size() const { return rankCount; }
  // How many ranks of the run share this machine (its memory), this one
  // included.
  int ranks_on_this_machine() const { return localCount; }
  // Called on every rank: rank 0 ends the run with this status
  // (MPI_Abort), and the others wait in a barrier that rank 0 never joins
  // until the abort ends them, so that none is finalizing meanwhile. A
  // command line refused on every rank then shows as rank 0's one message
  // and one notice of Open MPI's.
  [[noreturn]] void end_from_root(int status) const;

 private:
  int rankNumber = 0;
  int rankCount = 1;
  int localCount = 1;
};

}  // namespace kavori
