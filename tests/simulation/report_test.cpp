// The run's report and its observer: every phase and count in the JSON
// report, counts that do not depend on the thread count, and the closing
// table.
#include <gtest/gtest.h>
#include <sched.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "kavori/bgn/operation_counts.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/simulation/simulation.hpp"
#include "kavori/simulation/run_record.hpp"
#include "tests/simulation/program.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

// Every phase of a stage, each with seconds and every count.
void expect_phases(const nlohmann::json& phases) {
  for (Phase phase : allPhases) {
    SCOPED_TRACE(phase_name(phase));
    ASSERT_TRUE(phases.contains(phase_name(phase)));
    EXPECT_TRUE(phases[phase_name(phase)]["seconds"].is_number());
    for (std::size_t k = 0; k < kavori::operationKinds; ++k)
      EXPECT_TRUE(phases[phase_name(phase)]["counts"][kavori::operation_name(static_cast<kavori::Operation>(k))]
                      .is_number_unsigned());
  }
}

}  // namespace

TEST(Report, HoldsTheParametersEveryPhaseEveryCountAndTheScores) {
  const Scratch scratch;
  const std::string path = scratch.path("report.json");
  const ProgramRun run = run_kavori("--clients 3 --rounds 2 --initial-score 1 --threads 2 --report '" + path + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("score delivery"), std::string::npos) << "no closing table";
  const nlohmann::json report = nlohmann::json::parse(contents(path));
  EXPECT_EQ(report["program"], "kavori");
  EXPECT_EQ(report["status"], "completed");
  EXPECT_EQ(report["threads"], 2);
  EXPECT_TRUE(report["cores"].is_number());
  EXPECT_TRUE(report["version"].is_string());
  EXPECT_TRUE(report["build_type"].is_string());
  EXPECT_EQ(report["parameters"]["clients"], 3);
  EXPECT_EQ(report["parameters"]["seed"], simulationSeed);
  EXPECT_EQ(report["parameters"]["initial_score"], 1);
  expect_phases(report["registration"]["phases"]);
  ASSERT_EQ(report["rounds"].size(), 2u);
  for (const auto& round : report["rounds"]) {
    expect_phases(round["phases"]);
    EXPECT_EQ(round["check"], "passed");
    EXPECT_EQ(round["scores"].size(), 3u);
    if (kavori::operation_counting()) {
      // Three participants: nine cells of four pairs each, in one
      // multi-pairing per column and component.
      EXPECT_EQ(round["phases"]["tally"]["counts"]["miller_loops"], 36);
      EXPECT_EQ(round["phases"]["tally"]["counts"]["final_exponentiations"], 12);
      EXPECT_EQ(round["phases"]["tally"]["counts"]["gt_decryptions"], 3);
    }
  }
}

TEST(Report, ARunThatFailsStillWritesItsReport) {
  const Scratch scratch;
  const std::string path = scratch.path("report.json");
  const ProgramRun run = run_kavori("--clients 3 --initial-score 1 --score-limit 5 --report '" + path + "'");
  EXPECT_EQ(run.status, 1);
  const nlohmann::json report = nlohmann::json::parse(contents(path));
  EXPECT_EQ(report["status"], "failed");
  EXPECT_EQ("kavori: " + report["failure"].get<std::string>() + "\n", run.err);
  EXPECT_EQ(report["rounds"][0]["check"], "not run");
}

TEST(Report, FilesThatCannotBeOpenedOrWritten) {
  const ProgramRun unopened = run_kavori("--report /nonexistent/report.json");
  EXPECT_EQ(unopened.status, 2);
  EXPECT_EQ(unopened.out, "");
  EXPECT_EQ(unopened.err, "kavori: cannot open report /nonexistent/report.json: No such file or directory\n");
  const ProgramRun full = run_kavori("--report /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "kavori: cannot write report /dev/full: No space left on device\n");
}

// "threads" is the limit the run used and "cores" the affinity mask's size,
// whatever the machine has: under taskset the default limit is the mask's.
TEST(Report, CountsTheCoresOfTheAffinityMask) {
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
  const Scratch scratch;
  const std::string path = scratch.path("report.json");
  for (std::size_t pinned = 1; pinned <= cpus.size(); ++pinned) {
    const std::string list = pinned == 1 ? std::to_string(cpus[0]) : std::to_string(cpus[0]) + "," + std::to_string(cpus[1]);
    SCOPED_TRACE(list);
    const ProgramRun run = run_program("/usr/bin/taskset", "-c " + list + " '" KAVORI_BINARY "' --clients 2 --rounds 0 "
                                                            "--quiet --report '" + path + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(contents(path));
    EXPECT_EQ(report["threads"], pinned);
    EXPECT_EQ(report["cores"], pinned);
    EXPECT_EQ(report["machine_cores"], std::thread::hardware_concurrency());
  }
}

// Each phase's counts, totals over the library's threads, are the same for
// one thread and for four: one registered simulation, copied, runs its first
// round once with each, recorded as rounds 0 and 1 of one recorder.
TEST(RunRecorder, CountsEveryPhaseAlikeForAnyThreadCount) {
  if (!kavori::operation_counting()) GTEST_SKIP() << "counting is compiled out";
  SimulationSettings settings;
  // Sixteen participants on one thread and on more threads than columns: a
  // tally cut by the thread limit would differ in its final exponentiations.
  settings.clients = 16;
  settings.initialScore = 1;
  RunRecorder recorder;
  Simulation registered(settings, &recorder);
  registered.register_clients();
  for (unsigned run = 0; run < 2; ++run) {
    kavori::set_thread_limit(run == 0 ? 1 : 32);
    Simulation simulation = registered;
    recorder.begin_round(run);
    simulation.run_round(0);
  }
  kavori::set_thread_limit(kavori::available_cores());
  for (Phase phase : allPhases) {
    const auto p = static_cast<std::size_t>(phase);
    EXPECT_EQ(recorder.get_rounds()[0][p].counts, recorder.get_rounds()[1][p].counts) << phase_name(phase);
    EXPECT_GT(recorder.get_rounds()[0][p].seconds + recorder.get_registration()[p].seconds, 0) << phase_name(phase);
  }
  EXPECT_EQ(recorder.get_rounds()[0][static_cast<std::size_t>(Phase::tally)].counts[kavori::Operation::miller_loop],
            16u * 16u * 4u);
  EXPECT_EQ(recorder.tally_cells(), 256u);
}
