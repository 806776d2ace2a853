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
  // Ends every rank of the run with this status (MPI_Abort), after a
  // message this rank wrote: a command line refused on rank 0 then shows
  // as its one message and one notice of Open MPI's, not two.
  [[noreturn]] void abort(int status) const;

 private:
  int rankNumber = 0;
  int rankCount = 1;
  int localCount = 1;
};

}  // namespace kavori
