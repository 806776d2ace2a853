// kavori-scale: runs the simulation over lists of client, server and thread
// counts, several times each, and writes one CSV row per run, repeat, round
// and phase (time and operation counts), and with gnuplot a picture of how
// each phase grows with the client count and how it speeds up with threads.
// `kavori-scale --help` lists the options. Exits 0 on success (also without
// gnuplot, after saying that the picture needs it), 1 when a run or a write
// fails, 2 for a command line it cannot run.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "kavori/simulation/output.hpp"
#include "rank_sweep.hpp"
#include "scale_plot.hpp"
#include "sweep.hpp"

using namespace kavori;

namespace {

// A list of counts, each at least 1; for threads, "all" is every hardware
// thread.
std::vector<std::size_t> counts(const std::string& option, const std::vector<std::string>& items) {
  std::vector<std::size_t> values;
  for (const std::string& item : items) {
    if (option == "--threads" && item == "all") {
      values.push_back(kavori::available_cores());
      continue;
    }
    if (item.empty() || item.size() > 9 || item.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(item) == 0)
      throw std::invalid_argument(option + ": '" + item + "' is not a count from 1 to 999999999");
    values.push_back(std::stoul(item));
  }
  return values;
}

int refuse(const std::string& what) {
  std::cerr << "kavori-scale: " << what << "\nRun with --help for more information.\n";
  return 2;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  try {
    write_text(file, text);
  } catch (const OutputError&) {
    throw std::runtime_error("cannot write " + path);
  }
}

bool gnuplot_available() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

void draw(const std::string& script) {
  FILE* gnuplot = popen("gnuplot", "w");
  if (!gnuplot) throw std::runtime_error("cannot start gnuplot");
  const bool written = std::fwrite(script.data(), 1, script.size(), gnuplot) == script.size();
  if (pclose(gnuplot) != 0 || !written) throw std::runtime_error("gnuplot failed to draw the picture");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> clients = {"5", "10", "20", "40", "80"}, servers = {"2"}, threads = {"1", "all"};
  SweepSettings settings;
  settings.repeats = 3;
  std::string csvPath = "scale.csv", pngPath = "scale.png";
  std::vector<std::string> ranks;
  RankSweepSettings rankSettings;
  rankSettings.mpirun = KAVORI_SCALE_MPIRUN;
  rankSettings.kavoriMpi = KAVORI_SCALE_KAVORI_MPI;
  rankSettings.kavori = KAVORI_SCALE_KAVORI;
  CLI::App app("Runs the Kavori simulation over lists of sizes and thread counts and writes its times and "
               "operation counts as CSV and, with gnuplot, as a PNG.",
               "kavori-scale");
  app.add_option("--clients", clients, "Client counts N")->delimiter(',')->capture_default_str();
  app.add_option("--servers", servers, "Server counts S")->delimiter(',')->capture_default_str();
  app.add_option("--threads", threads, "Thread counts (all: every hardware thread)")
      ->delimiter(',')
      ->capture_default_str();
  app.add_option("--rounds", settings.rounds, "Rounds after the registration")->capture_default_str();
  app.add_option("--repeats", settings.repeats, "Runs per combination")->capture_default_str();
  app.add_option("--initial-score", settings.initialScore, "The score each participant registers with")
      ->capture_default_str();
  app.add_option("--ranks", ranks, "MPI rank counts P for the strong and weak scaling runs (none by default)")
      ->delimiter(',');
  app.add_option("--rank-threads", rankSettings.rankThreads, "Threads T of every rank")->capture_default_str();
  app.add_option("--strong-clients", rankSettings.strongClients, "N of the strong-scaling runs")
      ->capture_default_str();
  app.add_option("--weak-clients", rankSettings.weakClients, "N of the weak-scaling run on one rank (N grows as sqrt P)")
      ->capture_default_str();
  app.add_option("--mpirun", rankSettings.mpirun, "The MPI launcher")->capture_default_str();
  app.add_option("--kavori-mpi", rankSettings.kavoriMpi, "The kavori-mpi program")->capture_default_str();
  app.add_option("--kavori", rankSettings.kavori, "The kavori program (the strong-scaling baseline)")
      ->capture_default_str();
  app.add_option("--csv", csvPath, "Where the CSV goes")->type_name("FILE")->capture_default_str();
  app.add_option("--png", pngPath, "Where the picture goes")->type_name("FILE")->capture_default_str();
  try {
    app.parse(argc, argv);
    settings.clients = counts("--clients", clients);
    settings.servers = counts("--servers", servers);
    settings.threads = counts("--threads", threads);
    if (settings.repeats == 0) throw std::invalid_argument("--repeats must be at least 1");
    rankSettings.ranks = counts("--ranks", ranks);
    if (!rankSettings.ranks.empty() && rankSettings.kavoriMpi.empty())
      throw std::invalid_argument("--ranks needs kavori-mpi, which this build lacks (MPI was not found)");
    if (rankSettings.rankThreads == 0 || rankSettings.strongClients == 0 || rankSettings.weakClients == 0)
      throw std::invalid_argument("--rank-threads, --strong-clients and --weak-clients must be at least 1");
    rankSettings.servers = settings.servers.front();
    rankSettings.rounds = settings.rounds;
    rankSettings.repeats = settings.repeats;
    rankSettings.initialScore = settings.initialScore;
  } catch (const CLI::Success&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return refuse(e.what());
  } catch (const std::invalid_argument& e) {
    return refuse(e.what());
  }

  try {
    const bool terminal = isatty(STDERR_FILENO);
    const auto announce = [&](const std::string& run) {
      if (terminal) std::cerr << "\r\033[Kkavori-scale: " << run << std::flush;
    };
    std::vector<SweepRow> rows = run_sweep(settings, announce);
    const auto rankRows = run_rank_sweep(rankSettings, announce, [&](const std::string& skipped) {
      if (terminal) std::cerr << "\r\033[K" << std::flush;
      write_line(std::cout, "kavori-scale: skipped " + skipped);
    });
    rows.insert(rows.end(), rankRows.begin(), rankRows.end());
    if (terminal) std::cerr << "\r\033[K" << std::flush;
    std::ostringstream csv;
    write_csv(csv, rows);
    write_file(csvPath, csv.str());
    write_line(std::cout, "kavori-scale: wrote " + std::to_string(rows.size()) + " rows to " + csvPath);
    if (!gnuplot_available()) {
      write_line(std::cout, "kavori-scale: the picture needs gnuplot (Debian package gnuplot-nox); none drawn");
      return 0;
    }
    draw(gnuplot_script(rows, pngPath, machine_description()));
    write_line(std::cout, "kavori-scale: drew " + pngPath);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kavori-scale: " << e.what() << '\n';
    return 1;
  }
}
