// The program kavori once its command line is parsed: the run, its lines on
// standard output, and how it ends.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <functional>
#include <ostream>
#include <vector>

#include "kavori/bgn/operation_counts.hpp"
#include "kavori/protocol/local_vote_matrix_store.hpp"
#include "kavori/protocol/local_vote_row_store.hpp"
#include "kavori/simulation/options.hpp"
#include "kavori/protocol/process_memory.hpp"

namespace kavori {

// Where a run keeps the servers' vote matrices and the clients' vote rows,
// and how it counts the operations of all its processes: in this one by
// default (kavori-mpi spreads them over its ranks).
struct RunPlacement {
  VoteMatrixStoreFactory store = LocalVoteMatrixStore::factory();
  VoteRowStoreFactory rows = LocalVoteRowStore::factory();
  std::function<kavori::OperationCounts()> counts = kavori::operation_counts;
  // The memory figures of every process, by rank.
  std::function<std::vector<ProcessMemory>()> memory = [] { return std::vector<ProcessMemory>{process_memory()}; };
};

// Runs the simulation as the options say and returns the exit status: 0; 1
// after "<program>: <reason>" on err (a failed score check, a score beyond
// the decryption limit, output that cannot be written, any other error); 2
// for a report that cannot be written, found before any work. The report
// takes its target's place only when complete (output_file.hpp); SIGINT or
// SIGTERM during a run with a report stops it, writes the report with
// status "interrupted" and then ends the process by that signal.
int run_program(const SimulationOptions& options, std::ostream& out, std::ostream& err,
                const RunPlacement& placement = {});

}  // namespace kavori
