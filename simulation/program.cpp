#include "kavori/simulation/program.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "kavori/simulation/output.hpp"
#include "kavori/simulation/progress.hpp"
#include "kavori/simulation/report.hpp"
#include "kavori/simulation/run_record.hpp"

namespace kavori {

namespace {

// The rounds of a run, with its lines on out and each round's result.
class Run {
 public:
  // recorder: the run's observer, or none; placement: where the servers
  // keep their vote matrices and the clients their vote rows.
  Run(const SimulationOptions& options, std::ostream& out, RunRecorder* recorder, const RunPlacement& placement)
      : options(options),
        out(out),
        recorder(recorder),
        simulation(options.settings, recorder, placement.store, placement.rows) {}

  // line: the progress line that standard output's lines go above, or none.
  void run(ProgressLine* line) {
    progress = line;
    simulation.register_clients();
    for (unsigned round = 0; round < options.settings.rounds; ++round) {
      if (recorder) recorder->begin_round(round);
      print("Round " + std::to_string(round) + " commencing.");
      results.push_back({{}, "not run"});
      try {
        simulation.run_round(round);
      } catch (const ScoreCheckError&) {
        record_scores("failed");
        throw;
      }
      record_scores("passed");
      if (options.scores)
        for (std::size_t i = 0; i < results.back().scores.size(); ++i)
          print("client " + std::to_string(i) + ": " + std::to_string(results.back().scores[i]));
    }
  }

  const std::vector<RoundResult>& get_results() const { return results; }

 private:
  void print(const std::string& line) {
    if (options.quiet) return;
    if (progress)
      progress->above([&] { write_line(out, line); });
    else
      write_line(out, line);
  }

  void record_scores(const char* check) {
    RoundResult& result = results.back();
    result.check = check;
    for (const auto& client : simulation.get_clients()) result.scores.push_back(client.get_score().value().get_ui());
  }

  const SimulationOptions& options;
  std::ostream& out;
  RunRecorder* recorder;
  ProgressLine* progress = nullptr;
  Simulation simulation;
  std::vector<RoundResult> results;
};

void write_report(const std::string& path, std::ofstream& file, const nlohmann::json& report) {
  errno = 0;
  file << report.dump(2) << '\n' << std::flush;
  file.close();
  if (!file) throw std::runtime_error("cannot write report " + path + ": " + std::strerror(errno ? errno : EIO));
}

}  // namespace

int run_program(const SimulationOptions& options, std::ostream& out, std::ostream& err,
                const RunPlacement& placement) {
  std::ofstream report;
  if (options.report) {
    report.open(*options.report);
    if (!report) {
      err << "kavori: cannot open report " << *options.report << ": " << std::strerror(errno) << '\n' << std::flush;
      return 2;
    }
  }
  const bool summary = !options.quiet && (options.report || options.scores);
  const bool progress = options.anyOption && !options.quiet && isatty(STDERR_FILENO);
  // Without a report, a summary or progress to feed, the run has no observer.
  std::optional<RunRecorder> recorder;
  if (options.report || summary || progress) recorder.emplace(placement.counts);

  // The run's failure first, then the report's.
  std::vector<std::string> failures;
  try {
    if (options.threads) kavori::set_thread_limit(*options.threads);
    Run run(options, out, recorder ? &*recorder : nullptr, placement);
    {
      std::unique_ptr<ProgressLine> line;
      if (progress)
        line = std::make_unique<ProgressLine>(*recorder, options.settings.rounds,
                                              options.settings.clients * options.settings.clients);
      try {
        run.run(line.get());
      } catch (const std::exception& e) {
        failures.push_back(e.what());
      }
    }
    if (options.report)
      write_report(*options.report, report,
                   run_report(options, *recorder, run.get_results(), failures.empty() ? "" : failures[0],
                              placement.memory()));
    if (failures.empty() && summary) write_summary(out, *recorder);
  } catch (const std::exception& e) {
    failures.push_back(e.what());
  }
  for (const auto& failure : failures) err << "kavori: " << failure << '\n' << std::flush;
  return failures.empty() ? 0 : 1;
}

}  // namespace kavori
