// kavori's command line: what each command line prints and how it exits,
// run on the built program.
#include <gtest/gtest.h>

#include <string>

#include "kavori/version.hpp"
#include "tests/simulation/program.hpp"

using namespace kavori_test;

namespace {

const std::string threeRounds = "Round 0 commencing.\nRound 1 commencing.\nRound 2 commencing.\n";
const std::string helpHint = "\nRun with --help for more information.\n";

struct Refused {
  const char* arguments;
  const char* message;  // after "kavori: "
};

}  // namespace

TEST(CommandLine, WithoutArgumentsRunsTheDefaultSimulation) {
  const ProgramRun run = run_kavori("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, threeRounds);
  EXPECT_EQ(run.err, "");
}

TEST(CommandLine, RefusesWhatItCannotRunAndRunsNothing) {
  const Refused cases[] = {
      {"foo", "The following argument was not expected: foo"},
      {"--bogus", "The following argument was not expected: --bogus"},
      {"--clients 5 6", "The following argument was not expected: 6"},
      {"--clients 0", "--clients must be at least 1"},
      {"--clients -1", "--clients: '-1' is not a non-negative decimal integer"},
      {"--clients 1e3", "--clients: '1e3' is not a non-negative decimal integer"},
      {"--servers 0", "--servers must be at least 1"},
      {"--rounds x", "--rounds: 'x' is not a non-negative decimal integer"},
      {"--new-votes 6", "--new-votes must be at most --clients (5)"},
      {"--clients 2 --new-votes 3", "--new-votes must be at most --clients (2)"},
      {"--vote-values 0", "--vote-values must be from 1 to 2147483646"},
      {"--vote-values 2147483647", "--vote-values must be from 1 to 2147483646"},
      {"--seed 0", "--seed must be from 1 to 2147483646"},
      {"--seed 2147483647", "--seed must be from 1 to 2147483646"},
      {"--threads 0", "--threads must be at least 1"},
      {"--score-limit 0", "--score-limit must be from 1 to 4294967296"},
      {"--score-limit 4294967297", "--score-limit must be from 1 to 4294967296"},
      {"--initial-score 65537",
       "--initial-score 65537 is beyond the decryption limit 65536 (raise it with --score-limit)"},
      {"--report", "--report: 1 required FILE missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = run_kavori(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("kavori: ") + c.message + helpHint);
  }
}

TEST(CommandLine, RefusesARunBeyondTheMachinesMemory) {
  const ProgramRun run = run_kavori("--clients 100000000");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("kavori: a run of 100000000 clients and 2 servers needs about 1.28e+10 GB of memory, "
                          "more than this machine's ",
                          0),
            0u)
      << run.err;
}

TEST(CommandLine, RunsWhatItIsAsked) {
  struct Ran {
    const char* arguments;
    const char* out;  // all of standard output, or with --scores its start (a table follows)
  };
  const Ran cases[] = {
      {"--seed 1748231264", threeRounds.c_str()},
      {"--rounds 0", ""},
      {"--quiet --initial-score 1", ""},
      {"--threads 1 --servers 1 --clients 1 --rounds 1", "Round 0 commencing.\n"},
      // Scores are fixed by the seed: from state 9 the generator's draws
      // 151263, 394793594, 1718948775 give votes 2, 1, 2, so a lone client's
      // score goes 1, 2, 2, 4.
      {"--clients 1 --new-votes 1 --rounds 3 --initial-score 1 --scores --seed 9",
       "Round 0 commencing.\nclient 0: 2\nRound 1 commencing.\nclient 0: 2\nRound 2 commencing.\nclient 0: 4\n"},
      // Beyond the default limit of 65,536, on the servers and the client.
      {"--clients 1 --new-votes 1 --rounds 1 --initial-score 70000 --score-limit 200000 --scores --seed 9",
       "Round 0 commencing.\nclient 0: 140000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = run_kavori(c.arguments);
    EXPECT_EQ(run.status, 0);
    if (std::string(c.arguments).find("--scores") == std::string::npos)
      EXPECT_EQ(run.out, c.out);
    else
      EXPECT_EQ(run.out.substr(0, run.out.find("\n\nphase") + 1), c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  const ProgramRun help = run_kavori("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: kavori [OPTIONS]"), std::string::npos);
  for (const char* option : {"--clients", "--servers", "--rounds", "--new-votes", "--vote-values", "--initial-score",
                             "--seed", "--threads", "--score-limit", "--scores", "--report", "--quiet", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");
  const ProgramRun version = run_kavori("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kavori " KAVORI_VERSION "\n");
}

TEST(CommandLine, StopsAtTheFirstLineItCannotWrite) {
  for (const char* arguments : {"", "--help", "--version", "--scores"}) {
    SCOPED_TRACE(arguments);
    const ProgramRun run = run_kavori(arguments, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kavori: cannot write output\n");
  }
}

TEST(CommandLine, StopsBeforeAnEpochWhoseScoresItCouldNotDecrypt) {
  const ProgramRun run = run_kavori("--clients 3 --initial-score 1 --score-limit 5");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Round 0 commencing.\n");
  EXPECT_EQ(run.err,
            "kavori: round 0: the score of client 1 would be 6, beyond the decryption limit 5 (raise it with "
            "--score-limit)\n");
}
