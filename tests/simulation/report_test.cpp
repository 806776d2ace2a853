// The run's report and its observer: every phase and count in the JSON
// report, counts that do not depend on the thread count, and the closing
// table.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>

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

// The phases of a stage, in run order, each with seconds and every count:
// the set-up's registration, or a round's other phases.
void expect_phases(const nlohmann::ordered_json& phases, bool setup) {
  std::vector<std::string> names, expected;
  for (const auto& [name, value] : phases.items()) names.push_back(name);
  for (Phase phase : allPhases)
    if ((phase == Phase::registration) == setup) expected.push_back(phase_name(phase));
  EXPECT_EQ(names, expected);
  for (Phase phase : allPhases) {
    if ((phase == Phase::registration) != setup) continue;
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
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(contents(path));
  // The keys in the order of the run.
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"program", "version", "build_type", "operation_counting", "parameters",
                                            "ranks", "threads", "cores", "machine_cores", "setup", "rounds",
                                            "seconds", "counts", "proving", "verifying", "status", "failure", "memory"}));
  EXPECT_EQ(report["program"], "kavori");
  EXPECT_EQ(report["ranks"], 1);
  EXPECT_EQ(report["status"], "completed");
  EXPECT_EQ(report["threads"], 2);
  EXPECT_TRUE(report["cores"].is_number());
  EXPECT_TRUE(report["version"].is_string());
  EXPECT_TRUE(report["build_type"].is_string());
  EXPECT_EQ(report["parameters"]["clients"], 3);
  EXPECT_EQ(report["parameters"]["seed"], simulationSeed);
  EXPECT_EQ(report["parameters"]["initial_score"], 1);
  expect_phases(report["setup"]["phases"], true);
  // The set-up holds the key generation beside the registration, and the
  // run's time is the wall time: more than the set-up and the rounds.
  EXPECT_GT(report["setup"]["seconds"].get<double>(),
            report["setup"]["phases"]["registration"]["seconds"].get<double>());
  double parts = report["setup"]["seconds"].get<double>();
  ASSERT_EQ(report["rounds"].size(), 2u);
  for (const auto& round : report["rounds"]) {
    parts += round["seconds"].get<double>();
    expect_phases(round["phases"], false);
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
  EXPECT_GE(report["seconds"].get<double>(), parts);
  // The closing table's total is that wall time too.
  const auto total = run.out.find("\ntotal ");
  ASSERT_NE(total, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nset-up "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\nregistration "), std::string::npos) << run.out;
  EXPECT_GE(std::stod(run.out.substr(total + 7)) + 0.0005, report["seconds"].get<double>());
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
  EXPECT_EQ(unopened.err, "kavori: cannot write report /nonexistent/report.json: No such file or directory\n"
                          "Run with --help for more information.\n");
  const ProgramRun full = run_kavori("--report /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "kavori: cannot write report /dev/full: No space left on device\n");
}

// A report goes to a temporary file beside its target, renamed into place
// when complete: a run stopped by SIGTERM or SIGINT leaves a complete report
// whose status is "interrupted" and no other file, and ends by the signal; a
// second signal ends it at once, leaving the earlier file or the complete
// report, never a part.
TEST(Report, AnInterruptedRunLeavesTheEarlierFileOrACompleteReport) {
  const struct {
    int signal;
    int count;
    const char* name;
  } cases[] = {{SIGTERM, 1, "SIGTERM"}, {SIGINT, 1, "SIGINT"}, {SIGTERM, 2, "SIGTERM"}, {SIGINT, 2, "SIGINT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.count));
    const Scratch scratch;
    const std::string path = scratch.path("report.json");
    std::ofstream(path) << "earlier\n";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Standard output and error to nowhere; the run long enough to be
      // under way when the signal comes.
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      signal(SIGINT, SIG_DFL);
      execl(KAVORI_BINARY, KAVORI_BINARY, "--clients", "30", "--rounds", "1000", "--initial-score", "1",
            "--score-limit", "4294967296", "--vote-values", "1", "--report", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The temporary file beside the target shows that the run has begun.
    for (int polls = 0; scratch.files().size() < 2 && polls < 60000; ++polls) usleep(1000);
    ASSERT_EQ(scratch.files().size(), 2u);
    for (int k = 0; k < c.count; ++k) kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(scratch.files(), std::vector<std::string>{"report.json"});
    const std::string text = contents(path);
    if (c.count == 2 && text == "earlier\n") continue;
    const nlohmann::json report = nlohmann::json::parse(text);
    EXPECT_EQ(report["status"], "interrupted");
    EXPECT_EQ(report["failure"], std::string("interrupted by ") + c.name);
  }
}

// "threads" is the limit the run used and "cores" the affinity mask's size,
// whatever the machine has: under taskset the default limit is the mask's.
TEST(Report, CountsTheCoresOfTheAffinityMask) {
  const Scratch scratch;
  const std::string path = scratch.path("report.json");
  const std::vector<std::string> lists = first_cpus(2);
  ASSERT_FALSE(lists.empty());
  for (std::size_t pinned = 1; pinned <= lists.size(); ++pinned) {
    const std::string& list = lists[pinned - 1];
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

// A zero-knowledge run's report counts the proofs each phase makes and
// checks, within its seconds; a placeholder run's counts none.
TEST(Report, CountsTheProofsMadeAndCheckedPerPhase) {
  const Scratch scratch;
  for (const char* proofs : {"placeholder", "zk"}) {
    SCOPED_TRACE(proofs);
    const std::string path = scratch.path(std::string(proofs) + ".json");
    const ProgramRun run =
        run_kavori(std::string("--clients 3 --rounds 1 --initial-score 1 --proofs ") + proofs + " --report '" + path + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(contents(path));
    const nlohmann::json& phases = report["rounds"][0]["phases"];
    const bool zk = std::string(proofs) == "zk";
    // Three rows made and checked by two servers; one tally proof, checked
    // by the second server.
    EXPECT_EQ(phases["voting"]["proving"]["proofs"], zk ? 3 : 0);
    EXPECT_EQ(phases["voting"]["verifying"]["proofs"], zk ? 6 : 0);
    EXPECT_EQ(phases["tally"]["proving"]["proofs"], zk ? 1 : 0);
    EXPECT_EQ(phases["tally"]["verifying"]["proofs"], zk ? 1 : 0);
    for (const char* task : {"proving", "verifying"}) {
      EXPECT_LE(phases["tally"][task]["seconds"].get<double>(), phases["tally"]["seconds"].get<double>());
      EXPECT_EQ(report[task]["seconds"].get<double>() > 0, zk) << task;
    }
    EXPECT_EQ(run.out.find(" made  checked") != std::string::npos, zk) << run.out;
  }
}
