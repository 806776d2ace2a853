// What a run reports: the JSON report of --report and the closing table of
// time per phase and operation counts.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kavori/simulation/options.hpp"
#include "kavori/protocol/process_memory.hpp"
#include "kavori/simulation/run_record.hpp"

namespace kavori {

// How a round ended, as the program saw it.
struct RoundResult {
  // Every client's decrypted score after the round's delivery, in
  // registration order; empty if the round stopped before its epoch.
  std::vector<std::uint64_t> scores;
  // "passed", "failed" (a decrypted score differs from the model's) or
  // "not run" (stopped before the epoch).
  std::string check;
};

// The report, its keys in the order of the run: program, version, build
// type, parameters, ranks, thread limit, cores (of the affinity mask and of
// the machine), the set-up (key generation, the entity and the
// registration) and every round with their time, counts and phases, every
// round's scores and check, the whole run's time and counts, how the run
// ended (status "completed", "failed" or "interrupted", with the message of
// a failure or interruption), and the memory of every process (rank) of the
// run.
nlohmann::ordered_json run_report(const SimulationOptions& options, const RunRecorder& recorder,
                                  const std::vector<RoundResult>& results, const std::string& status,
                                  const std::string& failure, const std::vector<ProcessMemory>& memory);

// The phases of a stage as the report gives them ("phases" of the
// registration or of a round), read back; phases it lacks stay empty.
PhaseRecords phases_of(const nlohmann::json& phases);

// A table of seconds, the set-up's and each round phase's summed over the
// rounds, with the whole run's wall time as its total, and of the
// operation counts of the whole run, written with write_line. With proofs,
// every line of seconds also gives the seconds spent proving and verifying
// and the number of proofs made and checked.
void write_summary(std::ostream& out, const RunRecorder& recorder, bool proofs = false);

}  // namespace kavori
