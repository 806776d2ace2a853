/*
 * Times whole program runs by starting each as a child process through the shell and reading its
 * JSON report back into sweep rows. For a given rank count and repeat, the sweep builds three
 * command lines, for strong scaling, its one-process baseline and weak scaling, and runs them one
 * after another so that they do not compete for cores. A shared helper launches the command, keeps
 * its output for the error text, and reduces the memory of all its processes to the largest
 * figures.
 */
#include "rank_sweep.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kavori/bgn/threads.hpp"
#include "kavori/simulation/report.hpp"

namespace kavori {

namespace {

std::string quoted(const std::string& text) {
  // A single quote cannot be escaped inside shell single quotes, so it closes them, adds an
  // escaped quote and reopens them: it's becomes 'it'\''s'.
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

std::string file_text(const std::string& path) {
  // A file that cannot be opened reads as an empty string, not as an error.
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run as its own process: `command ... --report FILE`; its rows.
std::vector<SweepRow> run_reported(const std::string& command, const SweepRow& base) {
  // The process id keeps concurrent sweeps apart and the counter keeps the runs of one sweep
  // apart, so no report is mistaken for another's.
  static unsigned runs = 0;
  const auto stem = std::filesystem::temp_directory_path() /
                    ("kavori-scale-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
  const std::string report = stem.string() + ".json", output = stem.string() + ".out";
  // The command goes to the shell as it stands, so callers must already have quoted its paths.
  // Standard input is empty so that a child cannot wait on the terminal.
  const std::string line = command + " --quiet --report " + quoted(report) + " >" + quoted(output) + " 2>&1 </dev/null";
  const int status = std::system(line.c_str());
  const std::string text = file_text(report), said = file_text(output);
  // Both files are already in memory here, so they are removed before a failed run can throw.
  std::filesystem::remove(report);
  std::filesystem::remove(output);
  if (status != 0) throw std::runtime_error("the run `" + command + "` failed:\n" + said);

  const nlohmann::json json = nlohmann::json::parse(text);
  SweepRow row = base;
  // The two maxima are taken separately and may come from different processes.
  ProcessMemory largest;
  for (const auto& process : json.at("memory")) {
    largest.peakCellBytes = std::max(largest.peakCellBytes, process.at("peak_cell_bytes").get<std::uint64_t>());
    largest.peakResidentBytes =
        std::max(largest.peakResidentBytes, process.at("peak_resident_bytes").get<std::uint64_t>());
  }
  row.memory = largest;
  std::vector<SweepRow> rows;
  // Setup phases carry no round number; rank_panels relies on that to tell them from the phases of
  // a round.
  append_rows(rows, row, std::nullopt, phases_of(json.at("setup").at("phases")));
  for (const auto& round : json.at("rounds"))
    append_rows(rows, row, round.at("round").get<unsigned>(), phases_of(round.at("phases")));
  return rows;
}

}  // namespace

std::size_t weak_clients(std::size_t weakClients, std::size_t ranks) {
  // With 160 clients on one rank, 2 ranks get 160 · 1.414 = 226.27, rounded to 226, and 4 ranks
  // get 320.
  return static_cast<std::size_t>(std::llround(static_cast<double>(weakClients) * std::sqrt(static_cast<double>(ranks))));
}

std::vector<SweepRow> run_rank_sweep(const RankSweepSettings& settings,
                                     const std::function<void(const std::string&)>& announce,
                                     const std::function<void(const std::string&)>& skipped) {
  const std::size_t cores = kavori::available_cores();
  const std::size_t t = settings.rankThreads;
  const auto options = [&](std::size_t clients, std::size_t threads) {
    return " --clients " + std::to_string(clients) + " --servers " + std::to_string(settings.servers) +
           " --rounds " + std::to_string(settings.rounds) + " --initial-score " +
           std::to_string(settings.initialScore) + " --threads " + std::to_string(threads) + " --proofs " +
           std::string(proof_mode_name(settings.proofs));
  };
  const auto mpirun = [&](std::size_t p) {
    // Ranks are not bound to one core each: every rank runs T threads.
    return quoted(settings.mpirun) + " --bind-to none -np " + std::to_string(p) + " " + quoted(settings.kavoriMpi);
  };
  std::vector<SweepRow> rows;
  for (std::size_t p : settings.ranks) {
    // Skipping drops the baseline and the weak run of this P too. With 3 threads per rank, 4 ranks
    // need 12 cores and are left out on a machine with 8.
    if (p * t > cores) {
      skipped(std::to_string(p) + " ranks of " + std::to_string(t) + " thread" + (t == 1 ? "" : "s") + ": " +
              std::to_string(p * t) + " threads need as many cores, this machine has " + std::to_string(cores) +
              "; not measured");
      continue;
    }
    const std::size_t weakN = weak_clients(settings.weakClients, p);
    for (unsigned repeat = 0; repeat < settings.repeats; ++repeat) {
      const std::string of = ", repeat " + std::to_string(repeat + 1) + " of " + std::to_string(settings.repeats);
      const auto run = [&](const std::string& text, const std::string& command, std::size_t clients,
                           std::size_t threads, std::size_t ranks, const char* kind) {
        announce(text + of);
        // The fields are filled by position, so this list must follow the order in which SweepRow
        // declares them.
        const SweepRow base{clients, settings.servers, threads, repeat,       std::nullopt, Phase::registration, {},
                            ranks,   kind,             std::nullopt, settings.proofs};
        const auto found = run_reported(command, base);
        rows.insert(rows.end(), found.begin(), found.end());
      };
      const std::string n = std::to_string(settings.strongClients);
      run("N = " + n + ", " + std::to_string(p) + " ranks of " + std::to_string(t) + " threads",
          mpirun(p) + options(settings.strongClients, t), settings.strongClients, t, p, "strong");
      // The baseline follows the strong run of the same P because rank_panels takes the threads
      // per rank from earlier rows to work out which P a baseline belongs to.
      run("N = " + n + ", one process of " + std::to_string(p * t) + " threads",
          quoted(settings.kavori) + options(settings.strongClients, p * t), settings.strongClients, p * t, 1,
          "strong baseline");
      run("N = " + std::to_string(weakN) + ", " + std::to_string(p) + " ranks of " + std::to_string(t) + " threads",
          mpirun(p) + options(weakN, t), weakN, t, p, "weak");
    }
  }
  return rows;
}

}  // namespace kavori
