#include "kavori/simulation/report.hpp"

#include <cstdio>

#include "kavori/bgn/threads.hpp"
#include "kavori/version.hpp"
#include "kavori/simulation/output.hpp"

namespace kavori {

namespace {

nlohmann::json counts_json(const kavori::OperationCounts& counts) {
  nlohmann::json json = nlohmann::json::object();
  for (std::size_t k = 0; k < kavori::operationKinds; ++k)
    json[kavori::operation_name(static_cast<kavori::Operation>(k))] = counts.values[k];
  return json;
}

nlohmann::json phases_json(const PhaseRecords& records) {
  nlohmann::json json = nlohmann::json::object();
  for (Phase phase : allPhases) {
    const PhaseRecord& record = records[static_cast<std::size_t>(phase)];
    json[phase_name(phase)] = {{"seconds", record.seconds}, {"counts", counts_json(record.counts)}};
  }
  return json;
}

}  // namespace

PhaseRecords phases_of(const nlohmann::json& phases) {
  PhaseRecords records;
  for (Phase phase : allPhases) {
    if (!phases.contains(phase_name(phase))) continue;
    const nlohmann::json& json = phases.at(phase_name(phase));
    PhaseRecord& record = records[static_cast<std::size_t>(phase)];
    record.seconds = json.at("seconds").get<double>();
    for (std::size_t k = 0; k < kavori::operationKinds; ++k)
      record.counts.values[k] = json.at("counts").at(kavori::operation_name(static_cast<kavori::Operation>(k))).get<std::uint64_t>();
  }
  return records;
}

namespace {

// Registration and rounds together.
PhaseRecords whole_run(const RunRecorder& recorder) {
  PhaseRecords sum = recorder.get_registration();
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

nlohmann::json run_report(const SimulationOptions& options, const RunRecorder& recorder,
                          const std::vector<RoundResult>& results, const std::string& failure,
                          const std::vector<ProcessMemory>& memory) {
  nlohmann::json processes = nlohmann::json::array();
  for (std::size_t rank = 0; rank < memory.size(); ++rank)
    processes.push_back({{"rank", rank},
                         {"peak_cell_bytes", memory[rank].peakCellBytes},
                         {"peak_resident_bytes", memory[rank].peakResidentBytes}});
  const SimulationSettings& s = options.settings;
  nlohmann::json rounds = nlohmann::json::array();
  for (std::size_t k = 0; k < recorder.get_rounds().size(); ++k) {
    const PhaseRecords& records = recorder.get_rounds()[k];
    const PhaseRecord sum = total(records);
    nlohmann::json round = {{"round", k},
                            {"seconds", sum.seconds},
                            {"counts", counts_json(sum.counts)},
                            {"phases", phases_json(records)}};
    if (k < results.size()) {
      round["scores"] = results[k].scores;
      round["check"] = results[k].check;
    }
    rounds.push_back(round);
  }
  const PhaseRecord registration = total(recorder.get_registration());
  return {
      {"program", "kavori"},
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
        {"score_limit", s.scoreLimit}}},
      {"threads", kavori::thread_limit()},
      {"cores", kavori::available_cores()},
      {"machine_cores", kavori::machine_cores()},
      {"registration",
       {{"seconds", registration.seconds},
        {"counts", counts_json(registration.counts)},
        {"phases", phases_json(recorder.get_registration())}}},
      {"rounds", rounds},
      {"status", failure.empty() ? "completed" : "failed"},
      {"failure", failure},
      {"memory", processes},
  };
}

void write_summary(std::ostream& out, const RunRecorder& recorder) {
  const PhaseRecords run = whole_run(recorder);
  write_line(out, "");
  write_line(out, row("phase", "seconds"));
  for (Phase phase : allPhases)
    write_line(out, row(phase_name(phase), seconds_text(run[static_cast<std::size_t>(phase)].seconds)));
  const PhaseRecord sum = total(run);
  write_line(out, row("total", seconds_text(sum.seconds)));
  write_line(out, "");
  write_line(out, row("operation", "count"));
  for (std::size_t k = 0; k < kavori::operationKinds; ++k)
    write_line(out, row(kavori::operation_name(static_cast<kavori::Operation>(k)), std::to_string(sum.counts.values[k])));
}

}  // namespace kavori
