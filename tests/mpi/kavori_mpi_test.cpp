// kavori-mpi under mpirun on this machine: the same standard output as
// kavori for 1 to 4 ranks, faults of one rank ending the whole run with a
// message that names it, and bad command lines refused on every rank.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/main/program.hpp"

using namespace kavori_test;

namespace {

// mpirun refuses to start ranks as root unless told that it is meant, as in
// containers and CI.
const bool rootAllowed = [] {
  setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 0);
  setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 0);
  return true;
}();

// `environment mpirun --oversubscribe -np ranks kavori-mpi arguments`, ended
// after 90 s whatever happens (the build's own environment for ranks first).
ProgramRun run_mpi(int ranks, const std::string& arguments, const std::string& environment = "",
                   const std::string& mpirunOptions = "") {
  return run_program("/usr/bin/env", std::string(KAVORI_MPI_RANK_ENVIRONMENT) + " " + environment +
                                         " timeout --signal=KILL 90 '" + std::string(KAVORI_MPIEXEC) +
                                         "' --oversubscribe " + mpirunOptions + " -np " + std::to_string(ranks) +
                                         " '" + KAVORI_MPI_BINARY + "' " + arguments);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct IdentityCase {
  int ranks;
  std::string arguments;
};

class KavoriMpiIdentity : public testing::TestWithParam<IdentityCase> {};

// The lines of the rounds; the summary that --scores adds after a blank
// line measures the run (times, and counts that include the messages'
// validation), so it is not compared.
std::string round_lines(const std::string& out) { return out.substr(0, out.find("\n\n") + 1); }

TEST_P(KavoriMpiIdentity, WritesWhatKavoriWrites) {
  const ProgramRun single = run_kavori(GetParam().arguments);
  const ProgramRun spread = run_mpi(GetParam().ranks, GetParam().arguments);
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(spread.status, 0) << spread.err;
  EXPECT_EQ(round_lines(spread.out), round_lines(single.out));
  EXPECT_EQ(spread.err, "");
}

const std::string scored = "--clients 6 --servers 2 --rounds 2 --initial-score 1 --vote-values 3 --scores --seed 977 --threads 2";

INSTANTIATE_TEST_SUITE_P(
    RanksAndRuns, KavoriMpiIdentity,
    testing::Values(IdentityCase{1, scored}, IdentityCase{2, scored}, IdentityCase{3, scored},
                    IdentityCase{4, scored},
                    // Fewer columns than ranks: rank 3 holds nothing.
                    IdentityCase{4, "--clients 3 --servers 3 --rounds 2 --initial-score 2 --scores"},
                    // The plain run.
                    IdentityCase{2, ""}),
    [](const testing::TestParamInfo<IdentityCase>& info) {
      return std::to_string(info.param.ranks) + "_ranks_" + std::to_string(info.index);
    });

TEST(KavoriMpiFaults, ARankKilledMidTallyEndsTheRunSoon) {
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = run_mpi(3, "--clients 6 --rounds 2", "KAVORI_MPI_TEST_FAULT=kill:1");
  EXPECT_NE(run.status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// With a launcher that leaves the other ranks running, they notice the
// silence themselves.
TEST(KavoriMpiFaults, TheOthersNameASilentRankAfterTheTimeout) {
  const ProgramRun run = run_mpi(3, "--clients 6 --rounds 2", "KAVORI_MPI_TEST_FAULT=kill:1 KAVORI_MPI_TIMEOUT=3",
                                 "--mca orte_abort_on_non_zero_status 0");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("nothing from or to rank 1 for 3 s while passing column sums"), std::string::npos) << run.err;
}

// Rank 2 of 3 holds columns 4 and 5 of 6: two column sums of 1,536 bytes.
TEST(KavoriMpiFaults, BytesThatFailValidationOrAreCutShortEndTheRun) {
  const struct {
    std::string fault, message;
  } cases[] = {
      {"corrupt:2", "kavori-mpi: rank 0: bytes from rank 2 failed validation: column sums, entry 0\n"},
      {"short:2", "kavori-mpi: rank 0: rank 2 sent 3071 bytes of column sums, expected 3072\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = run_mpi(3, "--clients 6 --rounds 2", "KAVORI_MPI_TEST_FAULT=" + c.fault);
    EXPECT_NE(run.status, 0) << c.fault;
    EXPECT_EQ(occurrences(run.err, c.message), 1u) << run.err;
  }
}

TEST(KavoriMpiCommandLine, ABadOptionFailsOnEveryRankBeforeAnyWork) {
  const ProgramRun run = run_mpi(3, "--clients 0");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(occurrences(run.err, "kavori: --clients must be at least 1\nRun with --help for more information.\n"), 1u)
      << run.err;
}

TEST(KavoriMpiCommandLine, ABadTimeoutFailsLikeABadOption) {
  const ProgramRun run = run_mpi(2, "", "KAVORI_MPI_TIMEOUT=0");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(occurrences(run.err, "kavori-mpi: KAVORI_MPI_TIMEOUT must be a whole number of seconds"), 1u) << run.err;
}

}  // namespace
