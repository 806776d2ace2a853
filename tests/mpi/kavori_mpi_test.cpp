// kavori-mpi under mpirun on this machine: the same standard output as
// kavori for 1 to 4 ranks, faults of one rank ending the whole run with a
// message that names it, bad command lines refused on every rank, and
// kavori-scale's runs over ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kavori/bgn/threads.hpp"
#include "kavori/version.hpp"
#include "tests/simulation/program.hpp"

using namespace kavori_test;

namespace {

// mpirun refuses to start ranks as root unless told that it is meant, as in
// containers and CI.
const bool rootAllowed = [] {
  setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 0);
  setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 0);
  return true;
}();

// `environment mpirun --oversubscribe -np ranks program arguments`, ended
// after 90 s whatever happens (the build's own environment for ranks first).
ProgramRun run_mpi(int ranks, const std::string& arguments, const std::string& environment = "",
                   const std::string& mpirunOptions = "", const std::string& program = KAVORI_MPI_BINARY) {
  return run_program("/usr/bin/env", std::string(KAVORI_MPI_RANK_ENVIRONMENT) + " " + environment +
                                         " timeout --signal=KILL 90 '" + std::string(KAVORI_MPIEXEC) +
                                         "' --oversubscribe " + mpirunOptions + " -np " + std::to_string(ranks) +
                                         " '" + program + "' " + arguments);
}

// The spread stores keep the stores' contract (tests/mpi/store_check.cpp),
// for 1 to 4 ranks.
TEST(KavoriMpiStore, KeepsTheStoresContract) {
  for (int ranks = 1; ranks <= 4; ++ranks) {
    const ProgramRun run = run_mpi(ranks, "", "", "", KAVORI_MPI_STORE_CHECK);
    EXPECT_EQ(run.status, 0) << ranks << " ranks: " << run.out << run.err;
    EXPECT_EQ(run.out, "ok\n") << ranks << " ranks";
  }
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

// How a case reads in the test list: "2 ranks: --clients 6 ...".
void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.ranks << " ranks: " << (c.arguments.empty() ? "(no arguments)" : c.arguments);
}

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

// Zero-knowledge runs and cheats in either mode: the same round lines, the
// same refusals on standard error and the same status as kavori's.
class KavoriMpiProofs : public testing::TestWithParam<IdentityCase> {};

TEST_P(KavoriMpiProofs, RefuseWhatKavoriRefusesAndWriteWhatItWrites) {
  const ProgramRun single = run_kavori(GetParam().arguments);
  const ProgramRun spread = run_mpi(GetParam().ranks, GetParam().arguments);
  EXPECT_EQ(spread.status, single.status) << spread.err;
  EXPECT_EQ(round_lines(spread.out), round_lines(single.out));
  EXPECT_EQ(spread.err, single.err);
  EXPECT_NE(round_lines(single.out), "");
}

const std::string zk = scored + " --proofs zk";

INSTANTIATE_TEST_SUITE_P(
    RanksAndCheats, KavoriMpiProofs,
    testing::Values(IdentityCase{1, zk}, IdentityCase{2, zk}, IdentityCase{3, zk}, IdentityCase{4, zk},
                    IdentityCase{2, zk + " --cheat tally"}, IdentityCase{3, zk + " --cheat vote-range"},
                    IdentityCase{4, zk + " --cheat generator"}, IdentityCase{3, scored + " --cheat score"},
                    IdentityCase{2, scored + " --cheat replay-row"},
                    // The halves' cheats on the spread matrix, and a zk run
                    // with fewer columns than ranks.
                    IdentityCase{2, zk + " --cheat columns"}, IdentityCase{3, zk + " --cheat cell"},
                    IdentityCase{4, zk + " --cheat duplicate"}, IdentityCase{3, zk + " --cheat seed"},
                    IdentityCase{4, "--clients 3 --servers 3 --rounds 2 --initial-score 2 --scores --proofs zk"}),
    [](const testing::TestParamInfo<IdentityCase>& info) {
      return std::to_string(info.param.ranks) + "_ranks_" + std::to_string(info.index);
    });

// Without --threads, the ranks on one machine share the cores of their
// affinity mask (unbound, every rank has this process's); with it, every
// rank takes that many.
TEST(KavoriMpiThreads, RanksShareTheMachineUnlessToldOtherwise) {
  const Scratch scratch;
  const std::string report = scratch.path("report.json");
  const std::size_t shared = std::max<std::size_t>(1, kavori::available_cores() / 2);
  for (const auto& [arguments, threads] : {std::pair<std::string, std::size_t>{"", shared}, {"--threads 3", 3}}) {
    const ProgramRun run =
        run_mpi(2, "--clients 2 --rounds 0 --quiet --report '" + report + "' " + arguments, "", "--bind-to none");
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(contents(report));
    EXPECT_EQ(json.at("threads").get<std::size_t>(), threads) << arguments;
    EXPECT_EQ(json.at("program"), "kavori-mpi");
    EXPECT_EQ(json.at("ranks"), 2);
  }
}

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
  // Ranks waiting on rank 0, which itself waits on rank 1, do not name it.
  EXPECT_EQ(run.err.find("nothing from or to rank 0"), std::string::npos) << run.err;
}

// Asked for it, rank 0 writes the progress line to mpirun, whose standard
// error is no terminal; no other rank writes one.
TEST(KavoriMpiProgress, RankZeroForwardsTheProgressLineWhenAsked) {
  const ProgramRun run = run_mpi(3, "--clients 4 --rounds 1 --progress");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Round 0 commencing.\n");
  EXPECT_EQ(run.err.rfind("\r\033[Kregistration, ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), std::string::npos) << run.err;
  EXPECT_EQ(run_mpi(2, "--clients 4 --rounds 1").err, "");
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

// One message from rank 0 and Open MPI's one notice of the abort (none with
// mpirun -q); the program names itself in its messages, help and version.
TEST(KavoriMpiCommandLine, ABadOptionFailsOnEveryRankBeforeAnyWork) {
  const ProgramRun quiet = run_mpi(3, "--clients 0", "", "-q");
  EXPECT_EQ(quiet.status, 2);
  EXPECT_EQ(quiet.err, "kavori-mpi: --clients: 0 must be from 1 to 1000000000\nRun with --help for more information.\n");
  const ProgramRun help = run_mpi(2, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(occurrences(help.out, "Usage: kavori-mpi [OPTIONS]"), 1u) << help.out;
  EXPECT_NE(help.out.find("KAVORI_MPI_TIMEOUT"), std::string::npos);
  EXPECT_NE(help.out.find("--progress"), std::string::npos);
  EXPECT_EQ(run_mpi(2, "--version").out, "kavori-mpi " KAVORI_VERSION "\n");
  const ProgramRun run = run_mpi(3, "--clients 0");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find("Primary job"), std::string::npos) << run.err;
  EXPECT_EQ(occurrences(run.err, "kavori-mpi: --clients: 0 must be from 1 to 1000000000\n"
                                 "Run with --help for more information.\n"),
            1u)
      << run.err;
}

TEST(KavoriMpiCommandLine, ABadTimeoutFailsLikeABadOption) {
  const ProgramRun run = run_mpi(2, "", "KAVORI_MPI_TIMEOUT=0");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(occurrences(run.err, "kavori-mpi: KAVORI_MPI_TIMEOUT: must be a whole number of seconds"), 1u) << run.err;
}

}  // namespace

namespace {

// kavori-scale's runs over ranks: one row per run, round and phase for each
// kind, every rank's cells halved by twice the ranks, and a row that needs
// more cores than any machine has named and left out.
TEST(KavoriScaleRanks, MeasuresStrongAndWeakScalingAndMemoryPerRank) {
  const Scratch scratch;
  const std::string stem = scratch.path("scale");
  const ProgramRun run = run_program(
      "/usr/bin/env", std::string(KAVORI_MPI_RANK_ENVIRONMENT) + " '" + KAVORI_SCALE_BINARY +
                          "' --clients 2 --threads 1 --repeats 1 --ranks 1,2,999999 --rank-threads 1 "
                          "--strong-clients 4 --weak-clients 3 --csv '" + stem + ".csv' --png '" + stem + ".png'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("kavori-scale: skipped 999999 ranks of 1 thread: 999999 threads need as many cores"),
            std::string::npos)
      << run.out;
  std::map<std::string, std::size_t> rowsOf;
  std::map<std::size_t, std::uint64_t> strongCells;  // ranks -> peak cell bytes of the registration row
  std::istringstream csv(contents(stem + ".csv"));
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    if (line.back() == ',') fields.emplace_back();
    ASSERT_EQ(fields.size(), 29u) << line;
    EXPECT_EQ(fields[24], "placeholder") << line;
    const std::string& kind = fields[21];
    ++rowsOf[kind + " " + fields[20]];
    if (kind == "threads") {
      EXPECT_EQ(fields[22], "") << line;
    } else {
      EXPECT_NE(fields[22], "") << line;
      EXPECT_GT(std::stoull(fields[23]), 0u) << line;
    }
    if (kind == "strong" && fields[5] == "registration") strongCells[std::stoul(fields[20])] = std::stoull(fields[22]);
  }
  const std::map<std::string, std::size_t> expected = {{"threads 1", 8},         {"strong 1", 8}, {"strong 2", 8},
                                                       {"strong baseline 1", 16}, {"weak 1", 8},   {"weak 2", 8}};
  EXPECT_EQ(rowsOf, expected);
  EXPECT_EQ(strongCells[1], 2 * strongCells[2]);
}

}  // namespace
