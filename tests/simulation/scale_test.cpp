// kavori-scale: the sweep's CSV, its picture, its command line, and the
// slope fit of the picture's legend.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sweep.hpp"

#include "scale_plot.hpp"
#include "tests/simulation/program.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Two client counts, one round: per run one registration row and one row for
// each of the round's seven phases.
TEST(Scale, WritesOneCsvRowPerRunRoundAndPhaseAndAPicture) {
  const Scratch scratch;
  const std::string stem = scratch.path("scale");
  const ProgramRun run = run_program(KAVORI_SCALE_BINARY, "--clients 2,3 --servers 1 --threads 1 --repeats 1 --csv '" +
                                                              stem + ".csv' --png '" + stem + ".png'");
  EXPECT_EQ(run.out.rfind("kavori-scale: wrote 16 rows to " + stem + ".csv\n", 0), 0u) << run.out;
  ASSERT_EQ(run.status, 0) << run.err;
  const auto csv = lines_of(contents(stem + ".csv"));
  ASSERT_EQ(csv.size(), 1u + 2 * 8);
  EXPECT_EQ(csv[0],
            "clients,servers,threads,repeat,round,phase,seconds,miller_loops,final_exponentiations,g1_multiplications,"
            "g2_multiplications,gt_exponentiations,g1_encryptions,g2_encryptions,g1_rerandomizations,"
            "g2_rerandomizations,gt_rerandomizations,g1_decryptions,g2_decryptions,gt_decryptions,ranks,kind,"
            "peak_cell_bytes,peak_resident_bytes,proofs,proving_seconds,verifying_seconds,proofs_made,proofs_checked");
  EXPECT_EQ(csv[1].rfind("2,1,1,0,,registration,", 0), 0u) << csv[1];
  EXPECT_EQ(csv[2].rfind("2,1,1,0,0,voting,", 0), 0u) << csv[2];
  EXPECT_EQ(csv[16].rfind("3,1,1,0,0,score delivery,", 0), 0u) << csv[16];
  for (const auto& line : csv) EXPECT_EQ(std::count(line.begin(), line.end(), ','), 28) << line;
  EXPECT_NE(csv[1].find(",1,threads,,"), std::string::npos) << csv[1];

  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
    EXPECT_NE(run.out.find("the picture needs gnuplot"), std::string::npos);
    GTEST_SKIP() << "no gnuplot: the picture is not drawn";
  }
  EXPECT_EQ(contents(stem + ".png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Beside the outputs, no temporary file is left.
  EXPECT_EQ(scratch.files(), (std::vector<std::string>{"scale.csv", "scale.png"}));
  EXPECT_EQ(run.out, "kavori-scale: wrote 16 rows to " + stem + ".csv\nkavori-scale: drew " + stem + ".png\n");
}

// Refused before any run, with nothing on standard output: bad lists, and
// outputs that cannot be written (the picture is never written to the
// terminal instead).
TEST(Scale, RefusesABadCommandLineBeforeAnyRun) {
  const struct {
    const char* arguments;
    const char* message;  // after "kavori-scale: "
  } cases[] = {
      {"--clients 5,0", "--clients: 0 must be from 1 to 1000000000"},
      {"--clients 5,,10", "--clients: '' is not a whole number from 1 to 1000000000"},
      {"--threads 1,x", "--threads: 'x' is not a whole number from 1 to 4096"},
      {"--threads 4611686018427387904", "--threads: 4611686018427387904 must be from 1 to 4096"},
      {"--repeats 0", "--repeats: 0 must be from 1 to 1000000"},
      {"--clients 5 --png /nonexistent/x.png", "cannot write picture /nonexistent/x.png: No such file or directory"},
      {"--clients 5 --csv /nonexistent/x.csv", "cannot write CSV /nonexistent/x.csv: No such file or directory"},
      {"--clients 5 --csv ''", "--csv: needs a file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = run_program(KAVORI_SCALE_BINARY, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("kavori-scale: ") + c.message + "\nRun with --help for more information.\n");
  }
}

// The programs it starts are the ones beside it, as in an installation: a
// copy of it alone has no kavori-mpi to run ranks with.
TEST(Scale, FindsTheOtherProgramsBesideItself) {
  const Scratch scratch;
  const std::string alone = scratch.path("kavori-scale");
  std::filesystem::copy_file(KAVORI_SCALE_BINARY, alone);
  const ProgramRun run = run_program(alone, "--clients 2 --threads 1 --ranks 1 --csv '" + scratch.path("s.csv") +
                                                "' --png '" + scratch.path("s.png") + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("kavori-scale: --ranks: needs kavori-mpi, which is not beside this program", 0), 0u)
      << run.err;
}

// Thread counts by default: 1, 2, 4, ... below the affinity mask's cores,
// then all of them; under taskset of three CPUs (or fewer on a small
// machine): 1, 2, all.
TEST(Scale, CountsThreadsUpToTheAffinityMask) {
  const std::vector<std::string> lists = first_cpus(3);
  ASSERT_FALSE(lists.empty());
  const std::string& list = lists.back();
  const char* const expected[] = {"", "all", "1,all", "1,2,all"};
  const ProgramRun help = run_program("/usr/bin/taskset", "-c " + list + " '" KAVORI_SCALE_BINARY "' --help");
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find(std::string("--threads LIST:[1 to 4096 or all],...=") + expected[lists.size()]),
            std::string::npos)
      << help.out;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// The picture's script from a sweep whose round takes 0.001 N^2 s on four
// threads and four times as long on one (repeats 1 and 3 s apart by a
// factor): medians with least-to-most bars, the speed-up 4 with its range,
// the ideal and no-speed-up lines, and the round's law extrapolated to
// N = 1,000 and 10,000, marked as such.
TEST(Scale, TheScriptShowsSpreadsIdealLinesAndTheExtrapolation) {
  std::vector<SweepRow> rows;
  for (std::size_t n : {10, 20, 40})
    for (std::size_t threads : {1, 4})
      for (unsigned repeat = 0; repeat < 3; ++repeat) {
        const double t = 0.001 * double(n * n) * (threads == 1 ? 4 : 1) * (repeat == 0 ? 0.5 : repeat == 1 ? 1 : 2);
        SweepRow row{n, 2, threads, repeat, 0u, Phase::tally, {}, 1, "threads", std::nullopt};
        row.record.seconds = t;
        rows.push_back(row);
      }
  const std::string script = gnuplot_script(rows, "out.png", "test machine");
  for (const char* shown : {"with yerrorlines", "title 'ideal'", "title 'no speed-up'",
                            "\"N = 1,000: about 1000 s\\n(extrapolated)\"",
                            "\"N = 10,000: about 100000 s\\n(extrapolated)\"", "title 'extrapolated, not measured'",
                            "N^{2.00}", "set output 'out.png'"})
    EXPECT_NE(script.find(shown), std::string::npos) << shown << "\n" << script;
  // At N = 40: the one-thread median 6.4 s over the four-thread median
  // 1.6 s, the range from 6.4 / 3.2 to 6.4 / 0.8.
  EXPECT_NE(script.find("\n4 4 2 8\n"), std::string::npos) << script;
  // At N = 40 on one thread: median 6.4 s, least 3.2, most 12.8.
  EXPECT_NE(script.find("\n40 6.4 3.2 12.8\n"), std::string::npos) << script;
}

TEST(Scale, FitsTheSlopeOfAPowerLaw) {
  EXPECT_NEAR(fitted_slope({{10, 300}, {20, 1200}, {40, 4800}}), 2.0, 1e-12);
  EXPECT_TRUE(std::isnan(fitted_slope({{10, 1}})));
  const PowerLaw law = fitted_power_law({{10, 300}, {20, 1200}, {40, 4800}});
  EXPECT_NEAR(law.factor, 3.0, 1e-9);
  EXPECT_NEAR(law.exponent, 2.0, 1e-12);
}
