/*
 * Turns a RunRecorder's measurements and the rounds' results into two forms: a JSON report and
 * text tables. run_report nests one stage layout (seconds, counts, proving, verifying) for the
 * whole run, the set-up, each round and each phase, and phases_of reads a "phases" object of it
 * back into records. Both outputs use the recorder's whole-run record, so finish must have been
 * called first.
 */
#include "kavori/simulation/report.hpp"

#include <cstdio>

#include "kavori/bgn/threads.hpp"
#include "kavori/version.hpp"
#include "kavori/simulation/output.hpp"

namespace kavori {

namespace {

// Keys follow the numbering of Operation, and the ordered type keeps them in that order in the
// file.
nlohmann::ordered_json counts_json(const kavori::OperationCounts& counts) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (std::size_t k = 0; k < kavori::operationKinds; ++k)
    json[kavori::operation_name(static_cast<kavori::Operation>(k))] = counts.values[k];
  return json;
}

// Right-aligned columns of at least 10, 10, 8 and 8 characters, each after a space, so 40 in a
// usual line; snprintf cuts what the buffer cannot hold instead of overrunning it. The header
// passes through here as well, which keeps titles above their figures.
std::string proof_columns(const std::string& proving, const std::string& verifying, const std::string& made,
                          const std::string& checked) {
  char line[80];
  std::snprintf(line, sizeof line, " %10s %10s %8s %8s", proving.c_str(), verifying.c_str(), made.c_str(),
                checked.c_str());
  return line;
}

nlohmann::ordered_json effort_json(const ProofEffort& effort) {
  return {{"seconds", effort.seconds}, {"proofs", effort.proofs}};
}

nlohmann::ordered_json stage_json(const PhaseRecord& record) {
  return {{"seconds", record.seconds},
          {"counts", counts_json(record.counts)},
          {"proving", effort_json(record.proofs.proving)},
          {"verifying", effort_json(record.proofs.verifying)}};
}

// The phases of a stage in run order: the set-up's registration alone, or a
// round's others.
nlohmann::ordered_json phases_json(const PhaseRecords& records, bool setup) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (Phase phase : allPhases) {
    // For registration with setup false, true != false skips it; for tally with setup true, false
    // != true skips it too.
    if ((phase == Phase::registration) != setup) continue;
    json[phase_name(phase)] = stage_json(records[static_cast<std::size_t>(phase)]);
  }
  return json;
}

// A report's proving or verifying entry; none in a report older than them.
ProofEffort effort_of(const nlohmann::json& stage, const char* task) {
  if (!stage.contains(task)) return {};
  return {stage.at(task).at("seconds").get<double>(), stage.at(task).at("proofs").get<std::uint64_t>()};
}

}  // namespace

// Reads what phases_json wrote. A phase missing from the object keeps its default record, since a
// set-up lists only registration and a round never does; within a phase that is present, a missing
// "seconds" or operation count makes at throw.
PhaseRecords phases_of(const nlohmann::json& phases) {
  PhaseRecords records;
  for (Phase phase : allPhases) {
    if (!phases.contains(phase_name(phase))) continue;
    const nlohmann::json& json = phases.at(phase_name(phase));
    PhaseRecord& record = records[static_cast<std::size_t>(phase)];
    record.seconds = json.at("seconds").get<double>();
    for (std::size_t k = 0; k < kavori::operationKinds; ++k)
      record.counts.values[k] = json.at("counts").at(kavori::operation_name(static_cast<kavori::Operation>(k))).get<std::uint64_t>();
    record.proofs = {effort_of(json, "proving"), effort_of(json, "verifying")};
  }
  return records;
}

namespace {

// The rounds' phases together.
PhaseRecords all_rounds(const RunRecorder& recorder) {
  // Keeps the phases apart, unlike total, which adds up the phases of one set of records: slot p
  // ends up with phase p of each round.
  PhaseRecords sum;
  for (const auto& round : recorder.get_rounds())
    for (std::size_t p = 0; p < sum.size(); ++p) sum[p] += round[p];
  return sum;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

std::string row(const std::string& name, const std::string& value) {
  char line[80];
  std::snprintf(line, sizeof line, "%-24s %16s", name.c_str(), value.c_str());
  return line;
}

}  // namespace

nlohmann::ordered_json run_report(const SimulationOptions& options, const RunRecorder& recorder,
                                  const std::vector<RoundResult>& results, const std::string& status,
                                  const std::string& failure, const std::vector<ProcessMemory>& memory) {
  nlohmann::ordered_json processes = nlohmann::ordered_json::array();
  for (std::size_t rank = 0; rank < memory.size(); ++rank)
    processes.push_back({{"rank", rank},
                         {"peak_cell_bytes", memory[rank].peakCellBytes},
                         {"peak_resident_bytes", memory[rank].peakResidentBytes}});
  const SimulationSettings& s = options.settings;
  nlohmann::ordered_json rounds = nlohmann::ordered_json::array();
  // The recorder may know one round more than results: Run begins a round there first, and if
  // printing its opening line fails, no result is entered. Such a round is reported without scores
  // and check.
  for (std::size_t k = 0; k < recorder.get_rounds().size(); ++k) {
    const PhaseRecords& records = recorder.get_rounds()[k];
    nlohmann::ordered_json round = {{"round", k}};
    // A round's totals are the sum of its phases, so time spent between phases is not in them;
    // update merges them beside the "round" key.
    round.update(stage_json(total(records)));
    round["phases"] = phases_json(records, false);
    if (k < results.size()) {
      round["scores"] = results[k].scores;
      round["check"] = results[k].check;
    }
    rounds.push_back(round);
  }
  // Unlike a round, the set-up is measured from the recorder's start to end_setup, so its seconds
  // can exceed those of its one phase.
  nlohmann::ordered_json setup = stage_json(recorder.get_setup());
  setup["phases"] = phases_json(recorder.get_registration(), true);
  nlohmann::ordered_json report = {
      {"program", options.program},
      {"version", KAVORI_VERSION},
      {"build_type", KAVORI_BUILD_TYPE},
      {"operation_counting", kavori::operation_counting()},
      {"parameters",
       {{"clients", s.clients},
        {"servers", s.servers},
        {"rounds", s.rounds},
        {"new_votes", s.newVotes},
        {"vote_values", s.voteValues},
        {"initial_score", s.initialScore},
        {"seed", s.seed},
        {"score_limit", s.scoreLimit},
        {"proofs", proof_mode_name(s.proofs)},
        {"cheat", s.cheat ? nlohmann::ordered_json(cheat_name(*s.cheat)) : nlohmann::ordered_json(nullptr)}}},
      {"ranks", options.processes},
      {"threads", kavori::thread_limit()},
      {"cores", kavori::available_cores()},
      {"machine_cores", kavori::machine_cores()},
      {"setup", setup},
      {"rounds", rounds},
  };
  // Puts the whole run's seconds, counts and proofs at the top level; they are measured, not a sum
  // of the stages above.
  report.update(stage_json(recorder.get_whole()));
  report["status"] = status;
  report["failure"] = failure;
  report["memory"] = processes;
  return report;
}

void write_summary(std::ostream& out, const RunRecorder& recorder, bool proofs) {
  const PhaseRecords rounds = all_rounds(recorder);
  // The seconds of a phase and, with proofs, the part spent proving and
  // verifying, and the proofs made and checked.
  const auto line = [&](const std::string& name, const PhaseRecord& record) {
    std::string text = row(name, seconds_text(record.seconds));
    if (proofs)
      text += proof_columns(seconds_text(record.proofs.proving.seconds), seconds_text(record.proofs.verifying.seconds),
                            std::to_string(record.proofs.proving.proofs),
                            std::to_string(record.proofs.verifying.proofs));
    write_line(out, text);
  };
  write_line(out, "");
  write_line(out, row("phase", "seconds") + (proofs ? proof_columns("proving", "verifying", "made", "checked") : ""));
  line("set-up", recorder.get_setup());
  // Registration is left out because the set-up line above already covers it.
  for (Phase phase : allPhases)
    if (phase != Phase::registration) line(phase_name(phase), rounds[static_cast<std::size_t>(phase)]);
  const PhaseRecord& whole = recorder.get_whole();
  // Measured from start to finish, so it can exceed the sum of the lines above.
  line("total", whole);
  write_line(out, "");
  write_line(out, row("operation", "count"));
  for (std::size_t k = 0; k < kavori::operationKinds; ++k)
    write_line(out, row(kavori::operation_name(static_cast<kavori::Operation>(k)), std::to_string(whole.counts.values[k])));
}

}  // namespace kavori
