// The command line of kavori: the numbers of the run, the library's thread
// limit, and what the run writes. Parsed with CLI11; every value is checked
// before anything runs.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "kavori/simulation/simulation.hpp"

namespace kavori {

struct SimulationOptions {
  // The program's name, in its messages and report.
  std::string program = "kavori";
  // The processes (MPI ranks) the run is spread over.
  std::size_t processes = 1;
  SimulationSettings settings;
  // The library's thread limit; none: every core of the affinity mask.
  std::optional<std::size_t> threads;
  // One line per client with its score after each round.
  bool scores = false;
  // Where the JSON report goes, if anywhere.
  std::optional<std::string> report;
  // Nothing on standard output, no progress.
  bool quiet = false;
  // The progress line even where standard error is no terminal (kavori-mpi
  // under mpirun, whose standard error is a pipe).
  bool progress = false;
  // Some option other than --quiet was given (the run is no longer the plain
  // one, so it may show progress).
  bool anyOption = false;
};

// What parsing decided: the options of a run, or the exit status of a
// command line that runs nothing (help and version: 0; an error: 2, after
// "<program>: <what is wrong>" and a pointer to --help on err; a failed
// write of help or version: 1).
struct ParsedCommandLine {
  std::optional<SimulationOptions> options;
  int exitStatus = 0;
};

// Who parses: the program's name, how many processes (MPI ranks) the run's
// vote matrices are spread over (the memory check is then that of its
// largest process), and what its --help adds.
struct CommandLineContext {
  std::string program = "kavori";
  std::size_t processes = 1;
  // What --threads defaults to, in words.
  std::string defaultThreads = "every core this process may run on";
  // The command that starts the program in the examples ("mpirun -np 4"),
  // text after the description, and text after the examples.
  std::string launcher;
  std::string description;
  std::string footer;
};

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     const CommandLineContext& context = {});

// About N^2 * 256 bytes * (S + 3): the vote matrices of S servers, the copies
// that travel between them and the entity's, at about 256 bytes per
// encrypted vote. Over P processes the largest (rank 0, which keeps the
// clients' rows) needs about N^2 * 256 bytes * (1 + (S + 2) / P).
double estimated_memory_bytes(std::size_t clients, std::size_t servers, std::size_t processes = 1);
// The machine's physical memory in bytes.
double physical_memory_bytes();

}  // namespace kavori
