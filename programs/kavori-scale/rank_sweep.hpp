// The sweep's runs over MPI ranks, each a separate process started with
// mpirun (kavori-mpi) or on its own (kavori, the baseline), read back from
// its --report: strong scaling (P ranks of T threads at a fixed N, against
// one process of P·T threads) and weak scaling (P ranks of T threads, N
// growing as √P), with every process's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sweep.hpp"

namespace kavori {

struct RankSweepSettings {
  std::vector<std::size_t> ranks;
  std::size_t rankThreads = 3;
  // N of the strong-scaling runs, and N of the weak-scaling run on one rank.
  std::size_t strongClients = 320;
  std::size_t weakClients = 160;
  std::size_t servers = 2;
  unsigned rounds = 1;
  unsigned repeats = 1;
  std::uint64_t initialScore = 1;
  ProofMode proofs = ProofMode::placeholder;
  // The programs.
  std::string mpirun;
  std::string kavoriMpi;
  std::string kavori;
};

// N for P ranks in the weak-scaling runs: weakClients · √P, rounded.
std::size_t weak_clients(std::size_t weakClients, std::size_t ranks);

// Runs them all; announce(text) hears of every run before it starts, and
// skipped(text) of every one left out because its P·T threads are more
// than this machine's cores (which would measure nothing but contention).
// A run that fails throws std::runtime_error with its command and output.
std::vector<SweepRow> run_rank_sweep(const RankSweepSettings& settings,
                                     const std::function<void(const std::string&)>& announce,
                                     const std::function<void(const std::string&)>& skipped);

}  // namespace kavori
