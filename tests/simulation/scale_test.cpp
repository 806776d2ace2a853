// kavori-scale: the sweep's CSV, its picture, its command line, and the
// slope fit of the picture's legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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
  const std::string stem = testing::TempDir() + "kavori_scale_" + std::to_string(getpid());
  const ProgramRun run = run_program(KAVORI_SCALE_BINARY, "--clients 2,3 --servers 1 --threads 1 --repeats 1 --csv '" +
                                                              stem + ".csv' --png '" + stem + ".png'");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto csv = lines_of(contents(stem + ".csv"));
  ASSERT_EQ(csv.size(), 1u + 2 * 8);
  EXPECT_EQ(csv[0],
            "clients,servers,threads,repeat,round,phase,seconds,miller_loops,final_exponentiations,g1_multiplications,"
            "g2_multiplications,gt_exponentiations,g1_encryptions,g2_encryptions,g1_rerandomizations,"
            "g2_rerandomizations,gt_rerandomizations,g1_decryptions,g2_decryptions,gt_decryptions,ranks,kind,"
            "peak_cell_bytes,peak_resident_bytes");
  EXPECT_EQ(csv[1].rfind("2,1,1,0,,registration,", 0), 0u) << csv[1];
  EXPECT_EQ(csv[2].rfind("2,1,1,0,0,voting,", 0), 0u) << csv[2];
  EXPECT_EQ(csv[16].rfind("3,1,1,0,0,score delivery,", 0), 0u) << csv[16];
  for (const auto& line : csv) EXPECT_EQ(std::count(line.begin(), line.end(), ','), 23) << line;
  EXPECT_NE(csv[1].find(",1,threads,,"), std::string::npos) << csv[1];

  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
    EXPECT_NE(run.out.find("the picture needs gnuplot"), std::string::npos);
    GTEST_SKIP() << "no gnuplot: the picture is not drawn";
  }
  EXPECT_EQ(contents(stem + ".png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(Scale, RefusesABadList) {
  const ProgramRun run = run_program(KAVORI_SCALE_BINARY, "--clients 5,0");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kavori-scale: --clients: '0' is not a count from 1 to 999999999\n"
                     "Run with --help for more information.\n");
}

TEST(Scale, FitsTheSlopeOfAPowerLaw) {
  EXPECT_NEAR(fitted_slope({{10, 300}, {20, 1200}, {40, 4800}}), 2.0, 1e-12);
  EXPECT_TRUE(std::isnan(fitted_slope({{10, 1}})));
}
