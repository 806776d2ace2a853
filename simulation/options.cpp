#include "kavori/simulation/options.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "kavori/version.hpp"
#include "kavori/simulation/output.hpp"

namespace kavori {

namespace {

constexpr std::uint32_t largestSeed = 2147483646;
constexpr std::uint32_t largestVoteValues = 2147483646;
constexpr std::uint64_t largestScoreLimit = std::uint64_t(1) << 32;

// A command line that parses but asks for something that cannot run.
class InvalidOptions : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

void require(bool holds, const std::string& what) {
  if (!holds) throw InvalidOptions(what);
}

std::string gigabytes(double bytes) {
  std::ostringstream text;
  text.precision(3);
  text << bytes / 1e9 << " GB";
  return text.str();
}

void check(const SimulationOptions& options, std::size_t processes) {
  const SimulationSettings& s = options.settings;
  require(s.clients >= 1, "--clients must be at least 1");
  require(s.servers >= 1, "--servers must be at least 1");
  require(s.newVotes <= s.clients, "--new-votes must be at most --clients (" + std::to_string(s.clients) + ")");
  require(s.voteValues >= 1 && s.voteValues <= largestVoteValues,
          "--vote-values must be from 1 to " + std::to_string(largestVoteValues));
  require(s.seed >= 1 && s.seed <= largestSeed, "--seed must be from 1 to " + std::to_string(largestSeed));
  require(s.scoreLimit >= 1 && s.scoreLimit <= largestScoreLimit,
          "--score-limit must be from 1 to " + std::to_string(largestScoreLimit));
  require(s.initialScore <= s.scoreLimit, "--initial-score " + std::to_string(s.initialScore) +
                                              " is beyond the decryption limit " + std::to_string(s.scoreLimit) +
                                              " (raise it with --score-limit)");
  require(!options.threads || *options.threads >= 1, "--threads must be at least 1");
  const double needed = estimated_memory_bytes(s.clients, s.servers, processes);
  const double available = physical_memory_bytes();
  require(needed <= available, "a run of " + std::to_string(s.clients) + " clients and " +
                                   std::to_string(s.servers) + " servers needs about " + gigabytes(needed) +
                                   " of memory, more than this machine's " + gigabytes(available));
}

// CLI11 converts "-1" to an unsigned option as 2^64 - 1; a count takes
// decimal digits only.
const CLI::Validator decimal(
    [](const std::string& text) {
      const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "'" + text + "' is not a non-negative decimal integer";
    },
    "", "decimal");

int refuse(std::ostream& err, const std::string& what) {
  err << "kavori: " << what << "\nRun with --help for more information.\n" << std::flush;
  return 2;
}

// Help and version go to standard output, checked like every other line.
int print(std::ostream& out, std::ostream& err, const std::string& text) {
  try {
    write_text(out, text);
    return 0;
  } catch (const OutputError& e) {
    err << "kavori: " << e.what() << '\n' << std::flush;
    return 1;
  }
}

}  // namespace

double estimated_memory_bytes(std::size_t clients, std::size_t servers, std::size_t processes) {
  const double n = static_cast<double>(clients);
  return n * n * 256.0 * (1.0 + (static_cast<double>(servers) + 2.0) / static_cast<double>(processes));
}

double physical_memory_bytes() {
  return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     std::size_t processes) {
  SimulationOptions options;
  SimulationSettings& s = options.settings;
  std::size_t threads = 0;
  std::string report;

  CLI::App app("Runs the Kavori reputation protocol's simulation: an entity of servers, a list of clients and "
               "rounds of votes, epochs and score deliveries. Every proof is the placeholder \"PROOF\".",
               "kavori");
  app.set_version_flag("--version", "kavori " KAVORI_VERSION);
  app.add_option("--clients", s.clients, "Number of clients N (at least 1)")->capture_default_str()->check(decimal);
  app.add_option("--servers", s.servers, "Number of servers S (at least 1)")->capture_default_str()->check(decimal);
  app.add_option("--rounds", s.rounds, "Number of rounds R")->capture_default_str()->check(decimal);
  auto* newVotesOption =
      app.add_option("--new-votes", s.newVotes, "Votes each client replaces per round K (at most N; default 3, or N if "
                                                "fewer)")
          ->check(decimal);
  app.add_option("--vote-values", s.voteValues, "Votes are drawn from 0 ... V-1")->capture_default_str()->check(decimal);
  app.add_option("--initial-score", s.initialScore, "The score each participant registers with")
      ->capture_default_str()
      ->check(decimal);
  app.add_option("--seed", s.seed,
                 "State of the generator of votes and shuffles (1 ... 2147483646); fixes votes, shuffles and "
                 "scores, not ciphertexts")
      ->capture_default_str()
      ->check(decimal);
  auto* threadsOption =
      app.add_option("--threads", threads, "Threads of the library's parallel loops (default: all hardware threads)")
          ->check(decimal);
  app.add_option("--score-limit", s.scoreLimit, "The largest score the servers and clients decrypt (at most 2^32)")
      ->capture_default_str()
      ->check(decimal);
  app.add_flag("--scores", options.scores, "Print every client's score after each round");
  auto* reportOption = app.add_option("--report", report, "Write a JSON report of the run to FILE")->type_name("FILE");
  auto* quietOption = app.add_flag("--quiet", options.quiet, "Nothing on standard output, no progress");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, print(out, err, app.help())};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, print(out, err, std::string(e.what()) + "\n")};
  } catch (const CLI::ParseError& e) {
    return {std::nullopt, refuse(err, e.what())};
  }
  if (threadsOption->count() > 0) options.threads = threads;
  if (newVotesOption->count() == 0) s.newVotes = std::min(s.newVotes, s.clients);
  if (reportOption->count() > 0) options.report = report;
  for (const CLI::Option* option : app.get_options())
    if (option != quietOption && option->count() > 0) options.anyOption = true;
  try {
    check(options, processes);
  } catch (const InvalidOptions& e) {
    return {std::nullopt, refuse(err, e.what())};
  }
  return {options, 0};
}

}  // namespace kavori
