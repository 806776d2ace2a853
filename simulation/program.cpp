/*
 * Carries a parsed run through to its exit status. run_program opens the report file first, so
 * that an unwritable path is refused before any work, then lets Run step the simulation round by
 * round while a RunRecorder, where one is needed, observes it. If an exception ends the rounds,
 * the report is still written with what was gathered; the messages for standard error come after
 * it.
 */
#include "kavori/simulation/program.hpp"

#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "kavori/simulation/command_line.hpp"
#include "kavori/simulation/interruption.hpp"
#include "kavori/simulation/output.hpp"
#include "kavori/simulation/progress.hpp"
#include "kavori/simulation/report.hpp"
#include "kavori/simulation/output_file.hpp"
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
    if (recorder) recorder->end_setup();
    for (unsigned round = 0; round < options.settings.rounds; ++round) {
      if (recorder) recorder->begin_round(round);
      print("Round " + std::to_string(round) + " commencing.");
      // Entered before the round runs, so a round cut short by a signal still has its entry, with
      // "not run" and no scores.
      results.push_back({{}, "not run"});
      try {
        simulation.run_round(round);
      } catch (const ScoreCheckError&) {
        // The scores are kept for the report before the exception goes on to run_program.
        record_scores("failed");
        throw;
      } catch (const UnmodelledCheatError&) {
        record_scores("unknowable");
        throw;
      }
      record_scores("passed");
      if (options.scores)
        for (std::size_t i = 0; i < results.back().scores.size(); ++i)
          print("client " + std::to_string(i) + ": " + std::to_string(results.back().scores[i]));
    }
    // A signal after the last step still stops the run: its report says so.
    throw_if_interrupted();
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

  // Fills in the newest entry, so run must have pushed one. Scores are appended in client order,
  // which makes the index the client's number; a second call in one round would list them twice.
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

}  // namespace

int run_program(const SimulationOptions& options, std::ostream& out, std::ostream& err,
                const RunPlacement& placement) {
  const std::string& program = options.program;
  std::optional<OutputFile> report;
  std::optional<InterruptionGuard> guard;
  if (options.report) {
    // The guard comes first so that it already stands while the temporary file is created; the
    // file's name can be handed over only afterwards.
    guard.emplace();
    try {
      report.emplace(*options.report, "report");
    } catch (const std::runtime_error& e) {
      return refuse(err, program, e.what());
    }
    guard->remove_on_second(report->get_temporary());
  }
  const bool summary = !options.quiet && (options.report || options.scores);
  // --quiet wins over --progress. Without --progress, the line needs a terminal on standard error
  // and at least one option on the command line.
  const bool progress = !options.quiet && (options.progress || (options.anyOption && isatty(STDERR_FILENO)));
  // Without a report, a summary or progress to feed, the run has no observer.
  std::optional<RunRecorder> recorder;
  // The dereferences of recorder below rely on this condition: report, summary and progress each
  // imply that it has a value.
  if (options.report || summary || progress) recorder.emplace(placement.counts);

  // The run's failure first, then the report's.
  std::vector<std::string> failures;
  std::string status = "completed";
  int signal = 0;
  try {
    if (options.threads) kavori::set_thread_limit(*options.threads);
    Run run(options, out, recorder ? &*recorder : nullptr, placement);
    {
      // Declared in an inner block so that the line is destroyed, and its painting over, before
      // the summary is written and while the recorder it refers to still lives.
      std::unique_ptr<ProgressLine> line;
      if (progress)
        line = std::make_unique<ProgressLine>(*recorder, options.settings.rounds,
                                              options.settings.clients * options.settings.clients);
      try {
        run.run(line.get());
      } catch (const RunInterrupted& e) {
        status = "interrupted";
        signal = e.get_signal();
        failures.push_back(e.what());
      } catch (const std::exception& e) {
        status = "failed";
        failures.push_back(e.what());
      }
    }
    if (recorder) recorder->finish();
    // failures can hold only the run's own reason here; an error from the commit itself lands in
    // the outer handler and is added after it.
    if (report)
      report->commit(run_report(options, *recorder, run.get_results(), status, failures.empty() ? "" : failures[0],
                                placement.memory())
                         .dump(2) +
                     "\n");
    if (failures.empty() && summary) write_summary(out, *recorder, options.settings.proofs == ProofMode::zero_knowledge);
  } catch (const std::exception& e) {
    failures.push_back(e.what());
  }
  for (const auto& failure : failures) err << (program + ": " + failure + '\n') << std::flush;
  // Last, because the report and the messages must be out before the process ends by the signal.
  if (signal != 0) end_by_signal(signal);
  return failures.empty() ? 0 : 1;
}

}  // namespace kavori
