/*
 * Times the simulation over a grid of settings and turns the results into flat rows. For each
 * combination and repeat, run_sweep sets the thread limit, runs registration and then the rounds
 * with a recorder attached, and hands the recorder's contents to append_rows, which makes one row
 * per phase. write_csv later prints such rows, with columns whose order must match its header.
 */
#include "sweep.hpp"

#include <algorithm>
#include <cstdio>

#include "kavori/bgn/threads.hpp"
#include "kavori/simulation/simulation.hpp"
#include "kavori/simulation/output.hpp"

namespace kavori {

void append_rows(std::vector<SweepRow>& rows, const SweepRow& run, std::optional<unsigned> round,
                 const PhaseRecords& records) {
  for (Phase phase : allPhases) {
    // The registration stage has only its one phase, and rounds have all the
    // others.
    const bool registrationStage = !round;
    // The test is whether round holds a value, not whether it is nonzero: round 0 is a round and
    // skips registration.
    if ((phase == Phase::registration) != registrationStage) continue;
    // Sizes, repeat, ranks, kind, memory and proof mode carry over from run; its round, phase and
    // record are overwritten below.
    SweepRow row = run;
    row.round = round;
    row.phase = phase;
    row.record = records[static_cast<std::size_t>(phase)];
    rows.push_back(row);
  }
}

std::vector<SweepRow> run_sweep(const SweepSettings& settings, const std::function<void(const std::string&)>& announce) {
  std::vector<SweepRow> rows;
  for (std::size_t clients : settings.clients)
    for (std::size_t servers : settings.servers)
      for (std::size_t threads : settings.threads)
        for (unsigned repeat = 0; repeat < settings.repeats; ++repeat) {
          announce("N = " + std::to_string(clients) + ", S = " + std::to_string(servers) + ", " +
                   std::to_string(threads) + " threads, repeat " + std::to_string(repeat + 1) + " of " +
                   std::to_string(settings.repeats));
          // Set before the simulation is built, so its construction and registration run under
          // this limit too.
          kavori::set_thread_limit(threads);
          SimulationSettings run;
          run.clients = clients;
          run.servers = servers;
          run.rounds = settings.rounds;
          // Caps the default vote count at the number of clients: a default above 3 becomes 3 for
          // a run of 3 clients.
          run.newVotes = std::min(run.newVotes, clients);
          run.initialScore = settings.initialScore;
          run.proofs = settings.proofs;
          // Declared before the simulation, which holds its address, so that it is destroyed after
          // it.
          RunRecorder recorder;
          Simulation simulation(run, &recorder);
          simulation.register_clients();
          for (unsigned round = 0; round < settings.rounds; ++round) {
            recorder.begin_round(round);
            simulation.run_round(round);
          }
          // Positional, so the values must follow the field order of SweepRow; a field inserted
          // there shifts them.
          const SweepRow base{clients, servers, threads,    repeat,       std::nullopt, Phase::registration,
                              {},      1,       "threads", std::nullopt, settings.proofs};
          append_rows(rows, base, std::nullopt, recorder.get_registration());
          for (unsigned round = 0; round < settings.rounds; ++round)
            append_rows(rows, base, round, recorder.get_rounds()[round]);
        }
  return rows;
}

void write_csv(std::ostream& out, const std::vector<SweepRow>& rows) {
  std::string header = "clients,servers,threads,repeat,round,phase,seconds";
  // Header and rows are built separately, so a column added here needs its cell at the same place
  // in the loop below.
  for (std::size_t k = 0; k < kavori::operationKinds; ++k)
    header += std::string(",") + kavori::operation_name(static_cast<kavori::Operation>(k));
  write_line(out, header + ",ranks,kind,peak_cell_bytes,peak_resident_bytes,proofs,proving_seconds,verifying_seconds,"
                           "proofs_made,proofs_checked");
  for (const SweepRow& row : rows) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", row.record.seconds);
    std::string line = std::to_string(row.clients) + "," + std::to_string(row.servers) + "," +
                       std::to_string(row.threads) + "," + std::to_string(row.repeat) + "," +
                       (row.round ? std::to_string(*row.round) : "") + "," + phase_name(row.phase) + "," + seconds;
    // Follows the order of the header's operation names, one cell for each.
    for (std::uint64_t count : row.record.counts.values) line.append(",").append(std::to_string(count));
    line.append(",").append(std::to_string(row.ranks)).append(",").append(row.kind).append(",");
    // Without a measurement the single comma parts two empty cells, so the row still has its full
    // number of columns.
    if (row.memory)
      line += std::to_string(row.memory->peakCellBytes) + "," + std::to_string(row.memory->peakResidentBytes);
    else
      line += ",";
    const ProofWork& work = row.record.proofs;
    char proofSeconds[64];
    std::snprintf(proofSeconds, sizeof proofSeconds, "%.6f,%.6f", work.proving.seconds, work.verifying.seconds);
    line += std::string(",") + std::string(proof_mode_name(row.proofs)) + "," + proofSeconds + "," +
            std::to_string(work.proving.proofs) + "," + std::to_string(work.verifying.proofs);
    write_line(out, line);
  }
}

}  // namespace kavori
