// kavori's command line: what each command line prints and how it exits,
// run on the built program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kavori/version.hpp"
#include "tests/simulation/program.hpp"

using namespace kavori_test;

namespace {

// Standard output of a run with the default of three rounds. It has static storage, so the c_str()
// pointer put in a table below stays valid throughout the tests.
const std::string threeRounds = "Round 0 commencing.\nRound 1 commencing.\nRound 2 commencing.\n";
// Begins with a newline because the messages in the table of refusals are stored without their
// line end.
const std::string helpHint = "\nRun with --help for more information.\n";

// One refused command line. Only the part of the message that varies is stored; the test adds the
// prefix and the hint. The arguments are one string, in which '' stands for an empty value:
// --report '' is refused differently from a bare --report.
struct Refused {
  const char* arguments;
  const char* message;  // after "kavori: "
};

}  // namespace

// The empty standard error also shows that no progress line is drawn here unless --progress asks
// for it.
TEST(CommandLine, WithoutArgumentsRunsTheDefaultSimulation) {
  const ProgramRun run = run_kavori("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, threeRounds);
  EXPECT_EQ(run.err, "");
}

TEST(CommandLine, RefusesWhatItCannotRunAndRunsNothing) {
  // Numeric rows mostly sit one step outside a range, such as 0 and 1000000001 for --clients. Some
  // bounds depend on another option: --new-votes 6 exceeds the default 5 clients, and 3 exceeds
  // --clients 2. --initial-score has two bounds, so 65537 fails against the current --score-limit,
  // while a twenty-digit number fails against the fixed maximum 4294967296. Rounds count from 0,
  // so a cheat made in round 1 needs --rounds 2.
  const Refused cases[] = {
      {"foo", "unexpected argument foo"},
      {"foo bar", "unexpected arguments foo bar"},
      {"--bogus", "unexpected argument --bogus"},
      {"--clients 5 6", "unexpected argument 6"},
      {"--clients 5 --clients 6", "--clients: given more than once"},
      {"--clients 0", "--clients: 0 must be from 1 to 1000000000"},
      {"--clients -1", "--clients: '-1' is not a whole number from 1 to 1000000000"},
      {"--clients 1e3", "--clients: '1e3' is not a whole number from 1 to 1000000000"},
      {"--clients 5,,10", "--clients: '5,,10' is not a whole number from 1 to 1000000000"},
      // Beyond the type's range: refused with the range, not saturated.
      {"--clients 99999999999999999999", "--clients: 99999999999999999999 must be from 1 to 1000000000"},
      {"--clients 1000000001", "--clients: 1000000001 must be from 1 to 1000000000"},
      {"--servers 0", "--servers: 0 must be from 1 to 1000"},
      {"--rounds x", "--rounds: 'x' is not a whole number from 0 to 4294967295"},
      {"--rounds 18446744073709551616", "--rounds: 18446744073709551616 must be from 0 to 4294967295"},
      {"--new-votes 6", "--new-votes: 6 must be from 0 to --clients (5)"},
      {"--clients 2 --new-votes 3", "--new-votes: 3 must be from 0 to --clients (2)"},
      {"--vote-values 0", "--vote-values: 0 must be from 1 to 2147483646"},
      {"--vote-values 2147483647", "--vote-values: 2147483647 must be from 1 to 2147483646"},
      {"--seed 0", "--seed: 0 must be from 1 to 2147483646"},
      {"--seed 2147483647", "--seed: 2147483647 must be from 1 to 2147483646"},
      {"--threads 0", "--threads: 0 must be from 1 to 4096"},
      {"--threads 4097", "--threads: 4097 must be from 1 to 4096"},
      {"--threads 4611686018427387904", "--threads: 4611686018427387904 must be from 1 to 4096"},
      {"--threads 9223372036854775807", "--threads: 9223372036854775807 must be from 1 to 4096"},
      {"--score-limit 0", "--score-limit: 0 must be from 1 to 4294967296"},
      {"--score-limit 4294967297", "--score-limit: 4294967297 must be from 1 to 4294967296"},
      {"--initial-score 65537", "--initial-score: 65537 must be from 0 to --score-limit (65536; raise it with "
                                "--score-limit)"},
      {"--initial-score 99999999999999999999", "--initial-score: 99999999999999999999 must be from 0 to 4294967296"},
      {"--report", "--report: needs a value"},
      {"--report ''", "--report: needs a file name"},
      {"--report /nonexistent/report.json", "cannot write report /nonexistent/report.json: No such file or directory"},
      {"--proofs real", "--proofs: real not in {placeholder,zk}"},
      {"--cheat lies", "--cheat: lies not in {vote-range,replay-row,foreign-row,second-pseudonym,generator,tally,score,"
                       "columns,cell,duplicate,exponent,tallies,seed,old-seed,stale-row}"},
      {"--cheat columns", "--cheat columns needs --proofs zk (placeholder halves do not make it)"},
      {"--proofs zk --cheat old-seed --servers 1", "--cheat old-seed needs --servers 2 or more (the other servers check the half)"},
      {"--cheat tally --servers 1", "--cheat tally needs --servers 2 or more (server 1 checks it)"},
      {"--proofs zk --cheat vote-range --rounds 1", "--cheat vote-range needs --rounds 2 or more (it is made in round 1)"},
      {"--proofs zk --cheat tally --servers 1", "--cheat tally needs --servers 2 or more (server 1 checks it)"},
      {"--proofs zk --cheat foreign-row --clients 1 --new-votes 1", "--cheat foreign-row needs --clients 2 or more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = run_kavori(c.arguments);
    // Status 2 means the command line was refused; failures after it was accepted exit with 1. A
    // run would have printed its first round line, so empty output shows that none began.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Compared whole, so a second message or a stray progress line would fail the row too.
    EXPECT_EQ(run.err, std::string("kavori: ") + c.message + helpHint);
  }
}

// The client count is within the option's range, so only the memory estimate can refuse it. At
// 10^9 bytes per GB, 1.28e+10 GB is about 1280 bytes for each of the 10^16 pairs of voter and
// subject, over both servers.
TEST(CommandLine, RefusesARunBeyondTheMachinesMemory) {
  const ProgramRun run = run_kavori("--clients 100000000");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // text after the prefix gives this machine's memory and differs between machines.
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
  // The first row passes the default seed explicitly, so it must print what a run without
  // arguments prints. In the last row the first vote, 2, doubles 70000 to 140000: above the
  // default limit, but within the 200000 given.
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
    // The tables that follow the scores hold timings, which change from run to run, so the output
    // is cut before them. The + 1 keeps the newline that ends the last score line. If no table
    // follows, find gives npos, npos + 1 wraps to 0, and the comparison with the empty string
    // fails as it should.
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
                             "--seed", "--threads", "--score-limit", "--scores", "--report", "--quiet", "--progress", "--proofs", "--cheat",
                             "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // Every range, the closing tables of --scores, the examples; no line
  // wider than a terminal.
  for (const char* shown : {"N:[1 to 1000000000]=5", "S:[1 to 1000]=2", "R:[0 to 4294967295]=3", "K:[0 to N]",
                            "V:[1 to 2147483646]=4", "X:[0 to L]=0", "X:[1 to 2147483646]=1748231264",
                            "T:[1 to 4096]", "L:[1 to 4294967296]=65536", "tables of seconds per phase",
                            "Examples:\n  kavori\n"})
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
  // Width is counted in bytes, with the newline already removed by getline, so a line of exactly
  // 80 passes.
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(help.err, "");
  const ProgramRun version = run_kavori("--version");
  EXPECT_EQ(version.status, 0);
  // KAVORI_VERSION must be a macro for a string literal, since it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(version.out, "kavori " KAVORI_VERSION "\n");
}

// The progress line is cut to the terminal's width (80 columns without one)
// so that it never wraps; asked for, it shows where standard error is a
// file.
TEST(CommandLine, ShowsTheProgressLineWhenAskedWithinTheWidth) {
  const ProgramRun run = run_kavori("--clients 2 --rounds 1 --progress");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Round 0 commencing.\n");
  // Each redraw starts with a carriage return and the terminal sequence that erases to the end of
  // the line.
  EXPECT_EQ(run.err.rfind("\r\033[Kregistration, ", 0), 0u) << run.err;
  // Steps from one redraw to the next; the last one extends to the end of standard error.
  for (std::size_t at = run.err.find("\r\033[K"); at != std::string::npos;) {
    const std::size_t next = run.err.find("\r\033[K", at + 1);
    // The 4 is the length of the redraw sequence itself. The comparison is strict, so at most 79
    // bytes of text may follow it, which leaves the last of 80 columns free.
    EXPECT_LT((next == std::string::npos ? run.err.size() : next) - at, 4 + 80u);
    at = next;
  }
}

// On Linux every write to /dev/full fails for lack of space. Short output such as the version may
// sit in a buffer and fail only when flushed, so the program has to notice the error there as
// well.
TEST(CommandLine, StopsAtTheFirstLineItCannotWrite) {
  for (const char* arguments : {"", "--help", "--version", "--scores"}) {
    SCOPED_TRACE(arguments);
    const ProgramRun run = run_kavori(arguments, "/dev/full");
    EXPECT_EQ(run.status, 1);
    // The exact match requires a single report, however many lines were still to be written.
    EXPECT_EQ(run.err, "kavori: cannot write output\n");
  }
}

// Every score starts at 1, so a new score is the sum of the votes about that client: three votes
// adding up to 6 pass the limit of 5. The options themselves are valid, hence status 1 rather than
// 2, and the round line is already out when the run stops.
TEST(CommandLine, StopsBeforeAnEpochWhoseScoresItCouldNotDecrypt) {
  const ProgramRun run = run_kavori("--clients 3 --initial-score 1 --score-limit 5");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Round 0 commencing.\n");
  EXPECT_EQ(run.err,
            "kavori: round 0: the score of client 1 would be 6, beyond the decryption limit 5 (raise it with "
            "--score-limit)\n");
  // At the largest limit there is nothing to raise.
  const ProgramRun largest =
      run_kavori("--clients 2 --new-votes 2 --vote-values 2147483646 --initial-score 4294967296 --score-limit 4294967296");
  // The starting score equals the limit, so votes about a client that add up to 2 or more already
  // take its new score past it.
  EXPECT_EQ(largest.status, 1);
  EXPECT_EQ(largest.err.find("raise it"), std::string::npos) << largest.err;
  // The newline directly after the number shows that the message ends there, without advice in
  // brackets.
  EXPECT_NE(largest.err.find("beyond the decryption limit 4294967296\n"), std::string::npos) << largest.err;
}
