// kavori-scale: runs the simulation over lists of client, server and thread
// counts, several times each, and writes one CSV row per run, repeat, round
// and phase (time and operation counts), and with gnuplot a picture of how
// each phase grows with the client count and how it speeds up with threads.
// `kavori-scale --help` lists the options. Exits 0 on success (also without
// gnuplot, after saying that the picture needs it), 1 when a run or a write
// fails, 2 for a command line it cannot run (output files that cannot be
// written included, found before any run).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/simulation/command_line.hpp"
#include "kavori/simulation/output.hpp"
#include "kavori/simulation/output_file.hpp"
#include "rank_sweep.hpp"
#include "scale_plot.hpp"
#include "sweep.hpp"

using namespace kavori;

namespace {

constexpr std::size_t largestCount = 1000000000;

// Counts from a list that list_of(whole_number) checked (none: the empty
// text); for threads, "all" is every core of the affinity mask.
std::vector<std::size_t> counts(const std::string& list) {
  std::vector<std::size_t> values;
  if (list.empty()) return values;
  for (const std::string& item : list_items(list)) values.push_back(item == "all" ? available_cores() : std::stoul(item));
  return values;
}

// "1,2,4,...,all": powers of two below the mask's cores, then all of them.
std::string default_threads() {
  std::string threads;
  for (std::size_t t = 1; t < available_cores(); t *= 2) threads += std::to_string(t) + ",";
  return threads + "all";
}

// The programs of an installation (or of a build tree) sit together: a
// program of that name beside this one, if there is one.
std::string beside_this_program(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const std::filesystem::path program = self.parent_path() / name;
  return std::filesystem::exists(program, error) ? program.string() : "";
}

bool gnuplot_available() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

// gnuplot reads the script; its standard output goes nowhere, so that
// nothing of the picture reaches the terminal whatever the script says.
void draw(const std::string& script) {
  FILE* gnuplot = popen("gnuplot >/dev/null", "w");
  if (!gnuplot) throw std::runtime_error("cannot start gnuplot");
  const bool written = std::fwrite(script.data(), 1, script.size(), gnuplot) == script.size();
  if (pclose(gnuplot) != 0 || !written) throw std::runtime_error("gnuplot failed to draw the picture");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = "kavori-scale";
  std::string clients = "5,10,20,40,80", servers = "2", threads = default_threads(), ranks;
  SweepSettings settings;
  settings.repeats = 3;
  std::string csvPath = "scale.csv", pngPath = "scale.png";
  RankSweepSettings rankSettings;
  rankSettings.mpirun = KAVORI_SCALE_MPIRUN;
  rankSettings.kavoriMpi = rankSettings.mpirun.empty() ? "" : beside_this_program("kavori-mpi");
  rankSettings.kavori = beside_this_program("kavori");
  CLI::App app("Runs the Kavori simulation over lists of sizes and thread counts and writes its times and "
               "operation counts as CSV and, with gnuplot, as a PNG.",
               program);
  app.footer("Examples:\n"
             "  kavori-scale --clients 5,10,20 --repeats 5\n"
             "      three sizes on 1, 2, 4, ... threads, five runs each, into scale.csv and\n"
             "      scale.png\n"
             "  kavori-scale --clients 40 --threads 1,all --ranks 1,2 --rank-threads 2\n"
             "      adds runs over 1 and 2 MPI ranks of 2 threads (needs kavori-mpi)\n"
             "  kavori-scale --clients 5,10,20,40,80 --threads 1,all --proofs zk\n"
             "      the same with zero-knowledge proofs, their proving and verifying drawn too\n");
  const CLI::Validator count = whole_number(1, largestCount);
  app.add_option("--clients", clients, "Client counts N")->type_name("LIST")->capture_default_str()->check(list_of(count));
  app.add_option("--servers", servers, "Server counts S")->type_name("LIST")->capture_default_str()->check(list_of(count));
  app.add_option("--threads", threads, "Thread counts (all: every core of the affinity mask)")
      ->type_name("LIST")
      ->capture_default_str()
      ->check(list_of(whole_number(1, largestThreadLimit, "", "all")));
  app.add_option("--rounds", settings.rounds, "Rounds after the registration")
      ->capture_default_str()
      ->check(whole_number(0, 1000000));
  app.add_option("--repeats", settings.repeats, "Runs per combination")
      ->capture_default_str()
      ->check(whole_number(1, 1000000));
  app.add_option("--initial-score", settings.initialScore, "The score each participant registers with")
      ->capture_default_str()
      ->check(whole_number(0, KavoriClient::maxScoreLimit));
  std::string proofs = "placeholder";
  add_proofs_option(app, proofs);
  app.add_option("--ranks", ranks, "MPI rank counts P for the strong and weak scaling runs (none by default)")
      ->type_name("LIST")
      ->check(list_of(count));
  app.add_option("--rank-threads", rankSettings.rankThreads, "Threads T of every rank")
      ->capture_default_str()
      ->check(whole_number(1, largestThreadLimit));
  app.add_option("--strong-clients", rankSettings.strongClients, "N of the strong-scaling runs")
      ->capture_default_str()
      ->check(count);
  app.add_option("--weak-clients", rankSettings.weakClients, "N of the weak-scaling run on one rank (N grows as sqrt P)")
      ->capture_default_str()
      ->check(count);
  app.add_option("--mpirun", rankSettings.mpirun, "The MPI launcher")->capture_default_str()->check(file_name());
  app.add_option("--kavori-mpi", rankSettings.kavoriMpi, "The kavori-mpi program (default: beside this one)")
      ->capture_default_str()
      ->check(file_name());
  app.add_option("--kavori", rankSettings.kavori, "The kavori program, the strong-scaling baseline (default: beside "
                                                  "this one)")
      ->capture_default_str()
      ->check(file_name());
  app.add_option("--csv", csvPath, "Where the CSV goes")->type_name("FILE")->capture_default_str()->check(file_name());
  app.add_option("--png", pngPath, "Where the picture goes")->type_name("FILE")->capture_default_str()->check(file_name());
  std::optional<OutputFile> csvFile, pngFile;
  try {
    app.parse(argc, argv);
    settings.clients = counts(clients);
    settings.servers = counts(servers);
    settings.threads = counts(threads);
    rankSettings.ranks = counts(ranks);
    if (!rankSettings.ranks.empty() && rankSettings.kavoriMpi.empty())
      throw std::invalid_argument("--ranks: needs kavori-mpi, which is not beside this program (MPI was not found "
                                  "when it was built)");
    rankSettings.servers = settings.servers.front();
    rankSettings.rounds = settings.rounds;
    rankSettings.repeats = settings.repeats;
    rankSettings.initialScore = settings.initialScore;
    settings.proofs = rankSettings.proofs = *proof_mode_from_name(proofs);
    // Both outputs are checked before the first run.
    csvFile.emplace(csvPath, "CSV");
    pngFile.emplace(pngPath, "picture");
  } catch (const CLI::Success&) {
    try {
      write_text(std::cout, help_text(app));
      return 0;
    } catch (const OutputError& e) {
      std::cerr << program << ": " << e.what() << '\n';
      return 1;
    }
  } catch (const CLI::ParseError& e) {
    return refuse(std::cerr, program, refusal_text(e, app));
  } catch (const std::exception& e) {
    return refuse(std::cerr, program, e.what());
  }

  try {
    const bool terminal = isatty(STDERR_FILENO);
    const auto announce = [&](const std::string& run) {
      if (terminal) std::cerr << "\r\033[K" << program << ": " << run << std::flush;
    };
    std::vector<SweepRow> rows = run_sweep(settings, announce);
    const auto rankRows = run_rank_sweep(rankSettings, announce, [&](const std::string& skipped) {
      if (terminal) std::cerr << "\r\033[K" << std::flush;
      write_line(std::cout, program + ": skipped " + skipped);
    });
    rows.insert(rows.end(), rankRows.begin(), rankRows.end());
    if (terminal) std::cerr << "\r\033[K" << std::flush;
    std::ostringstream csv;
    write_csv(csv, rows);
    csvFile->commit(csv.str());
    write_line(std::cout, program + ": wrote " + std::to_string(rows.size()) + " rows to " + csvPath);
    if (!gnuplot_available()) {
      write_line(std::cout, program + ": the picture needs gnuplot (Debian package gnuplot-nox); none drawn");
      return 0;
    }
    draw(gnuplot_script(rows, pngFile->get_temporary(), machine_description()));
    pngFile->commit();
    write_line(std::cout, program + ": drew " + pngPath);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << '\n';
    return 1;
  }
}
