// Zero-knowledge runs of the program: honest ones agree with the placeholder
// run of the same seed and refuse nothing; every cheat is caught by the
// party the cheat table names, the run goes on with honest data and its
// score check holds.
#include <gtest/gtest.h>

#include <string>

#include "tests/simulation/program.hpp"

namespace {

using kavori_test::ProgramRun;
using kavori_test::run_kavori;

std::size_t count(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(ZeroKnowledgeRun, HonestRunsRefuseNothingAndScoreLikeThePlaceholderRun) {
  for (const char* servers : {"1", "2", "3", "4"}) {
    SCOPED_TRACE(servers);
    const std::string arguments = std::string("--clients 4 --rounds 2 --initial-score 1 --scores --seed 77 --servers ") + servers;
    const ProgramRun placeholder = run_kavori(arguments);
    const ProgramRun zk = run_kavori(arguments + " --proofs zk");
    EXPECT_EQ(zk.status, 0);
    EXPECT_EQ(zk.err, "");
    ASSERT_EQ(placeholder.status, 0);
    // The scores (everything before the closing table) are the same.
    EXPECT_EQ(zk.out.substr(0, zk.out.find("\n\n")), placeholder.out.substr(0, placeholder.out.find("\n\n")));
  }
}

TEST(ZeroKnowledgeRun, TheIssuesCommandIsSilent) {
  const ProgramRun run = run_kavori("--proofs zk --clients 4 --rounds 2 --initial-score 1");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Round 0 commencing.\nRound 1 commencing.\n");
}

TEST(ZeroKnowledgeRun, EveryCheatIsCaughtByItsPartyAndTheRunGoesOn) {
  // With 4 clients and 3 servers: who catches it, and how often.
  const struct {
    const char* cheat;
    const char* line;
    std::size_t times;
  } cases[] = {
      {"vote-range", "Could not verify votes.", 3},
      {"replay-row", "Could not verify votes.", 3},
      {"foreign-row", "Could not verify votes.", 3},
      {"second-pseudonym", "Could not verify proof of valid key.", 3},
      {"generator", "Could not verify proof of valid fresh generator.", 4},
      {"tally", "Could not verify proof of correct tally.", 1},
      {"score", "Could not verify proof of valid tally.", 1},
      // An epoch half's cheat: both other servers refuse the update.
      {"columns", "Could not verify valid update.", 2},
      {"cell", "Could not verify valid update.", 2},
      {"duplicate", "Could not verify valid update.", 2},
      {"exponent", "Could not verify valid update.", 2},
      {"tallies", "Could not verify valid update.", 2},
      {"seed", "Could not verify valid update.", 2},
      {"old-seed", "Could not verify valid update.", 2},
      {"stale-row", "Could not verify proof of valid votes.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cheat);
    const ProgramRun run =
        run_kavori(std::string("--proofs zk --clients 4 --servers 3 --rounds 3 --initial-score 1 --cheat ") + c.cheat);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count(run.err, c.line), c.times) << run.err;
    // Nothing else is refused.
    EXPECT_EQ(count(run.err, "\n"), c.times) << run.err;
  }
}

}  // namespace

namespace {

// Placeholder proofs let every cheat through: the model follows it, so the
// score check holds and the scores differ from the honest run's, or, where
// the model cannot know the scores, the run stops and says why. A second
// pseudonym is refused without proofs too.
TEST(PlaceholderRun, EveryCheatGoesThroughAndTheModelFollowsOrTheRunSaysItCannot) {
  const std::string arguments = "--clients 4 --servers 3 --rounds 3 --initial-score 1 --scores --seed 5";
  const ProgramRun honest = run_kavori(arguments);
  ASSERT_EQ(honest.status, 0) << honest.err;
  const auto rounds = [](const ProgramRun& run) { return run.out.substr(0, run.out.find("\n\n")); };
  for (const char* cheat : {"vote-range", "replay-row", "tally", "score"}) {
    SCOPED_TRACE(cheat);
    const ProgramRun run = run_kavori(arguments + " --cheat " + cheat);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(rounds(run), rounds(honest));
  }
  // The foreign row is stored under client 1's pseudonym and then replaced
  // by client 1's own: only client 0's row of round 1 is lost.
  const ProgramRun foreign = run_kavori(arguments + " --cheat foreign-row");
  EXPECT_EQ(foreign.status, 0);
  EXPECT_EQ(foreign.err, "");
  // The second pseudonym is the first one again, which the first server
  // refuses without any proof; the run goes on.
  const ProgramRun second = run_kavori(arguments + " --cheat second-pseudonym");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(count(second.err, "Registration not stored: its pseudonym is registered already."), 1u) << second.err;
  const ProgramRun generator = run_kavori(arguments + " --cheat generator");
  EXPECT_EQ(generator.status, 1);
  EXPECT_EQ(count(generator.err, "kavori: round 1: the generator cheat went through (placeholder proofs catch "
                                 "nothing): client 0 took a fresh generator the servers did not make"),
            1u)
      << generator.err;
  EXPECT_EQ(count(generator.err, "Could not verify"), 0u) << generator.err;
}

}  // namespace
