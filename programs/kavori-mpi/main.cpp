// kavori-mpi: kavori's simulation with every server's vote matrix spread over
// the ranks of an MPI run, started as `mpirun -np P kavori-mpi [options]`
// with kavori's options. Rank 0 runs the simulation and writes everything
// kavori writes; every rank holds a block of columns of every matrix and
// does its share of the work on them. With the same options and --seed the
// standard output is kavori's, for any P. --threads is every rank's thread
// limit; without it the ranks on one machine share its hardware threads.
//
// Every rank reads the command line itself, so a bad one ends every rank
// before any work, with one "kavori-mpi: ..." message from rank 0 and status
// 2. The environment variable KAVORI_MPI_TIMEOUT sets how many seconds a
// rank waits for another before it ends the run (default 600); --help says
// so.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "kavori/bgn/threads.hpp"
#include "kavori/mpi/engine.hpp"
#include "kavori/mpi/session.hpp"
#include "kavori/mpi/transport.hpp"
#include "kavori/simulation/command_line.hpp"
#include "kavori/simulation/options.hpp"
#include "kavori/simulation/program.hpp"

using namespace kavori;

namespace {

constexpr long defaultTimeoutSeconds = 600;
constexpr long largestTimeoutSeconds = 1000000;

// The watchdog's timeout from the environment; none if it is not a whole
// number of seconds in range.
std::optional<std::chrono::seconds> watchdog_timeout() {
  const char* text = std::getenv("KAVORI_MPI_TIMEOUT");
  if (text == nullptr) return std::chrono::seconds(defaultTimeoutSeconds);
  const std::string value(text);
  if (value.empty() || value.size() > 7 || value.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const long seconds = std::stol(value);
  if (seconds < 1 || seconds > largestTimeoutSeconds) return std::nullopt;
  return std::chrono::seconds(seconds);
}

}  // namespace

int main(int argc, char** argv) {
  kavori::Session session(argc, argv);
  const bool root = session.rank() == 0;
  std::ostringstream elsewhere;
  std::ostream& out = root ? std::cout : elsewhere;
  std::ostream& err = root ? std::cerr : elsewhere;

  CommandLineContext context;
  context.program = "kavori-mpi";
  context.processes = static_cast<std::size_t>(session.size());
  context.defaultThreads = "the cores of the rank's affinity mask, shared by the ranks on its machine";
  context.launcher = "mpirun -np 4";
  context.description =
      " Every server's vote matrix is spread over the ranks of the MPI run; rank 0 runs the simulation and "
      "writes what kavori writes.";
  context.footer =
      "\nEnvironment:\n"
      "  KAVORI_MPI_TIMEOUT  seconds a rank waits to hear from another before it ends\n"
      "                      the run naming that rank, 1 to " + std::to_string(largestTimeoutSeconds) + " (default " +
      std::to_string(defaultTimeoutSeconds) + ")\n"
      "Open MPI binds each rank to cores of its own choosing, beyond a taskset mask;\n"
      "mpirun --bind-to none keeps the mask. mpirun -q leaves out Open MPI's notices.\n"
      "mpirun forwards the ranks' output but not a failure to write it: check the\n"
      "output of `mpirun ... > FILE` yourself.\n";
  ParsedCommandLine parsed = parse_command_line(argc, argv, out, err, context);
  // Help and version end every rank normally; a refused command line ends
  // the run from rank 0, which wrote the message (the others wrote theirs
  // nowhere).
  if (!parsed.options) {
    if (parsed.exitStatus != 0) session.end_from_root(parsed.exitStatus);
    return 0;
  }
  // Without --threads the ranks on one machine share the cores of their
  // affinity mask (which a binding launcher narrows for each).
  if (!parsed.options->threads)
    parsed.options->threads =
        std::max<std::size_t>(1, kavori::available_cores() / static_cast<std::size_t>(session.ranks_on_this_machine()));
  const auto timeout = watchdog_timeout();
  if (!timeout) {
    refuse(err, "kavori-mpi", "KAVORI_MPI_TIMEOUT: must be a whole number of seconds from 1 to " +
                                  std::to_string(largestTimeoutSeconds));
    session.end_from_root(2);
  }
  if (parsed.options->threads) kavori::set_thread_limit(*parsed.options->threads);

  const kavori::Transport transport(*timeout);
  kavori::Engine engine(transport);
  if (!root) {
    engine.serve();
    return 0;
  }
  const int status =
      run_program(*parsed.options, std::cout, std::cerr,
                  {engine.factory(), engine.row_factory(), [&engine] { return engine.operation_counts(); }, [&engine] { return engine.memory(); }});
  engine.stop();
  return status;
}
