// A scaling sweep: the simulation run for every combination of client
// count, server count and thread count, several times, each run's time and
// operation counts recorded per round and phase; and its CSV form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kavori/protocol/phase_observer.hpp"
#include "kavori/protocol/process_memory.hpp"
#include "kavori/protocol/proof_mode.hpp"
#include "kavori/simulation/run_record.hpp"

namespace kavori {

struct SweepSettings {
  std::vector<std::size_t> clients;
  std::vector<std::size_t> servers;
  std::vector<std::size_t> threads;
  // Rounds after the registration, and runs per combination.
  unsigned rounds = 1;
  unsigned repeats = 1;
  // A starting score of 1 lets the scores grow, as in a run that matters.
  std::uint64_t initialScore = 1;
  ProofMode proofs = ProofMode::placeholder;
};

// One phase of one round (none: the registration) of one run.
struct SweepRow {
  std::size_t clients;
  std::size_t servers;
  std::size_t threads;
  unsigned repeat;
  std::optional<unsigned> round;
  Phase phase;
  PhaseRecord record;
  // The run's processes (MPI ranks) and what the run measured: "threads"
  // (the sweep over thread counts, in this process), "strong" (ranks of
  // rank_sweep.hpp at a fixed N), "strong baseline" (one process of as many
  // threads as those ranks have together, at that N) or "weak" (ranks with
  // N growing as the square root of their number).
  std::size_t ranks = 1;
  std::string kind = "threads";
  // The largest figures of any of the run's processes, where measured.
  std::optional<ProcessMemory> memory;
  ProofMode proofs = ProofMode::placeholder;
};

// Appends to rows one copy of run per phase of a stage, each with its round
// and that phase's record: the registration (round none) has only its own
// phase, a round all the others.
void append_rows(std::vector<SweepRow>& rows, const SweepRow& run, std::optional<unsigned> round,
                 const PhaseRecords& records);

// Runs the sweep: for each client count, server count, thread count and
// repeat, in that nesting, a run of the simulation with the default seed;
// announce(text) hears of each run before it starts. Every run's scores are
// checked against the model as in kavori (ScoreCheckError,
// ScoreLimitError). Leaves the library's thread limit at the last count.
std::vector<SweepRow> run_sweep(const SweepSettings& settings, const std::function<void(const std::string&)>& announce);

// "clients,servers,threads,repeat,round,phase,seconds," one column per
// operation count, then "ranks,kind,peak_cell_bytes,peak_resident_bytes",
// then "proofs,proving_seconds,verifying_seconds,proofs_made,proofs_checked"
// (the proof mode and the zero-knowledge proof work within the seconds);
// then one line per row (round empty for the registration, memory empty
// where not measured), each written with write_line.
void write_csv(std::ostream& out, const std::vector<SweepRow>& rows);

}  // namespace kavori
