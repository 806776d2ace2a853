/*
 * Turns argv into SimulationOptions or into the status to exit with. parse_command_line binds
 * CLI11 options straight to the settings' fields, so defaults set there appear in the help;
 * validators bound each value alone, and check then compares values with one another and the
 * memory estimate with the machine's. Help, version and refused input give back no options, only a
 * status, so a caller must test for options before it runs anything.
 */
#include "kavori/simulation/options.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "kavori/simulation/command_line.hpp"
#include "kavori/simulation/output.hpp"
#include "kavori/version.hpp"

namespace kavori {

namespace {

constexpr std::uint32_t largestSeed = 2147483646;
constexpr std::uint32_t largestVoteValues = 2147483646;
constexpr std::uint64_t largestScoreLimit = KavoriClient::maxScoreLimit;
// Far beyond any machine's memory (the memory check refuses long before),
// small enough that the N^2 cells of a tally fit any count.
constexpr std::size_t largestClients = 1000000000;
constexpr std::size_t largestServers = 1000;

// A command line that parses but asks for something that cannot run.
class InvalidOptions : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Throws InvalidOptions, which parse_command_line turns into a refusal. Callers build the message
// even when the condition holds, so its parts must be computable for options that pass too.
void require(bool holds, const std::string& what) {
  if (!holds) throw InvalidOptions(what);
}

std::string gigabytes(double bytes) {
  std::ostringstream text;
  text.precision(3);
  text << bytes / 1e9 << " GB";
  return text.str();
}

// What CLI11's validators cannot see: ranges that depend on another option,
// and the machine's memory.
void check(const SimulationOptions& options, std::size_t processes) {
  const SimulationSettings& s = options.settings;
  require(s.newVotes <= s.clients, "--new-votes: " + std::to_string(s.newVotes) + " must be from 0 to --clients (" +
                                       std::to_string(s.clients) + ")");
  // The advice to raise the limit is left out once the limit is at its largest, where following it
  // would only bring another refusal.
  require(s.initialScore <= s.scoreLimit,
          "--initial-score: " + std::to_string(s.initialScore) + " must be from 0 to --score-limit (" +
              std::to_string(s.scoreLimit) +
              (s.scoreLimit < largestScoreLimit ? "; raise it with --score-limit)" : ", the largest)"));
  if (s.cheat) {
    const std::string cheat = "--cheat " + std::string(cheat_name(*s.cheat));
    // Rounds count from 0, so round 1 is the second, and a run with --rounds 1 would end before
    // the cheat.
    require(s.rounds >= 2, cheat + " needs --rounds 2 or more (it is made in round 1)");
    // These three tests read as "if this kind, then that condition": the left side lets the other
    // kinds through, so only the named kind is held to the right side.
    require(*s.cheat != Cheat::tally || s.servers >= 2, cheat + " needs --servers 2 or more (server 1 checks it)");
    require(*s.cheat != Cheat::foreign_row || s.clients >= 2, cheat + " needs --clients 2 or more");
    require(*s.cheat != Cheat::stale_row || s.proofs == ProofMode::zero_knowledge,
            cheat + " needs --proofs zk (placeholder rows carry no epoch)");
    if (is_half_cheat(*s.cheat)) {
      require(s.proofs == ProofMode::zero_knowledge, cheat + " needs --proofs zk (placeholder halves do not make it)");
      require(s.servers >= 2, cheat + " needs --servers 2 or more (the other servers check the half)");
      require(s.clients >= 2, cheat + " needs --clients 2 or more");
    }
  }
  const double needed = estimated_memory_bytes(s.clients, s.servers, processes);
  const double available = physical_memory_bytes();
  require(needed <= available, "a run of " + std::to_string(s.clients) + " clients and " +
                                   std::to_string(s.servers) + " servers needs about " + gigabytes(needed) +
                                   " of memory, more than this machine's " + gigabytes(available));
}

// Help and version go to standard output, checked like every other line.
int print(std::ostream& out, std::ostream& err, const std::string& program, const std::string& text) {
  try {
    write_text(out, text);
    return 0;
  } catch (const OutputError& e) {
    err << (program + ": " + e.what() + '\n') << std::flush;
    return 1;
  }
}

// The end of --help: what a few command lines do.
std::string examples(const std::string& command) {
  return "Examples:\n"
         "  " + command + "\n"
         "      the plain run: two servers, five clients, three rounds, a line a round\n"
         "  " + command + " --clients 20 --initial-score 1 --scores\n"
         "      every score after each round, then the tables of time and counts\n"
         "  " + command + " --clients 200 --rounds 1 --quiet --report run.json\n"
         "      one round of 200 clients, measured into run.json\n";
}

}  // namespace

// Computed in doubles, so N squared cannot wrap as an integer product could. One share of N^2
// times 256 bytes stays whole for any number of processes, while servers + 2 such shares are
// divided among them: 1000 clients and 2 servers give 1.28e9 bytes with one process (factor 1 + 4)
// and 5.12e8 with four (factor 1 + 1). processes must not be 0, since it is the divisor.
double estimated_memory_bytes(std::size_t clients, std::size_t servers, std::size_t processes) {
  const double n = static_cast<double>(clients);
  return n * n * 256.0 * (1.0 + (static_cast<double>(servers) + 2.0) / static_cast<double>(processes));
}

double physical_memory_bytes() {
  return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGE_SIZE));
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     const CommandLineContext& context) {
  SimulationOptions options;
  options.program = context.program;
  options.processes = context.processes;
  SimulationSettings& s = options.settings;
  // CLI11 writes into these plain locals; they reach the optional fields below only if the option
  // was given, which keeps "not given" distinct from a value.
  std::size_t threads = 0;
  std::string report;
  const std::string& program = context.program;

  CLI::App app("Runs the Kavori reputation protocol's simulation: an entity of servers, a list of clients and "
               "rounds of votes, epochs and score deliveries. Proofs are the placeholder \"PROOF\" unless --proofs zk." +
                   context.description,
               program);
  app.set_version_flag("--version", program + " " KAVORI_VERSION);
  app.footer(examples(context.launcher.empty() ? program : context.launcher + " " + program) + context.footer);
  app.add_option("--clients", s.clients, "Number of clients N")
      ->type_name("N")
      ->capture_default_str()
      ->check(whole_number(1, largestClients));
  app.add_option("--servers", s.servers, "Number of servers S")
      ->type_name("S")
      ->capture_default_str()
      ->check(whole_number(1, largestServers));
  // 0 is allowed and leaves only the set-up; the upper bound is what the unsigned round counter
  // can hold.
  app.add_option("--rounds", s.rounds, "Number of rounds R")
      ->type_name("R")
      ->capture_default_str()
      ->check(whole_number(0, std::numeric_limits<unsigned>::max()));
  // No default is captured for the help, because it depends on N. The pointer is kept so that a K
  // the user gave can be told from the default after parsing.
  auto* newVotesOption =
      app.add_option("--new-votes", s.newVotes, "Votes each client replaces per round (default 3, or N if fewer)")
          ->type_name("K")
          ->check(whole_number(0, largestClients, "0 to N"));
  app.add_option("--vote-values", s.voteValues, "Votes are drawn from 0 ... V - 1")
      ->type_name("V")
      ->capture_default_str()
      ->check(whole_number(1, largestVoteValues));
  app.add_option("--initial-score", s.initialScore, "The score each participant registers with")
      ->type_name("X")
      ->capture_default_str()
      ->check(whole_number(0, largestScoreLimit, "0 to L"));
  app.add_option("--seed", s.seed,
                 "State of the generator of votes and shuffles; fixes votes, shuffles and scores, not ciphertexts")
      ->type_name("X")
      ->capture_default_str()
      ->check(whole_number(1, largestSeed));
  auto* threadsOption =
      app.add_option("--threads", threads, "Threads of the library's parallel loops (default: " + context.defaultThreads + ")")
          ->type_name("T")
          ->check(whole_number(1, largestThreadLimit));
  app.add_option("--score-limit", s.scoreLimit, "The largest score the servers and clients decrypt")
      ->type_name("L")
      ->capture_default_str()
      ->check(whole_number(1, largestScoreLimit));
  app.add_flag("--scores", options.scores,
               "Print every client's score after each round, and at the end the tables of seconds per phase and "
               "operation counts (which --report prints too)");
  auto* reportOption =
      app.add_option("--report", report, "Write a JSON report of the run to FILE")->type_name("FILE")->check(file_name());
  auto* quietOption = app.add_flag("--quiet", options.quiet, "Nothing on standard output, no progress line");
  app.add_flag("--progress", options.progress,
               "Show the progress line on standard error even where it is no terminal");
  // Must start as a name that proof_mode_from_name knows: its result is dereferenced below without
  // a test.
  std::string proofs = "placeholder";
  add_proofs_option(app, proofs);
  std::string cheat;
  std::vector<std::string> cheatNames;
  for (Cheat c : allCheats) cheatNames.emplace_back(cheat_name(c));
  auto* cheatOption =
      app.add_option("--cheat", cheat, "A party cheats once, in round 1 (caught with --proofs zk, not with placeholder proofs): " + CLI::detail::join(cheatNames, ", "))
          ->type_name("KIND")
          ->check(CLI::Validator(CLI::IsMember(cheatNames)).description(""));

  // CLI11 reports help and version by throwing types derived from ParseError, so their handlers
  // must come first; otherwise asking for help would end as a refusal.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, print(out, err, program, help_text(app))};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, print(out, err, program, std::string(e.what()) + "\n")};
  } catch (const CLI::ParseError& e) {
    return {std::nullopt, refuse(err, program, refusal_text(e, app))};
  }
  if (threadsOption->count() > 0) options.threads = threads;
  // Only the default shrinks to fit: with a default of 3 and 2 clients K becomes 2, while an
  // explicit --new-votes 5 stays 5 and is refused by check.
  if (newVotesOption->count() == 0) s.newVotes = std::min(s.newVotes, s.clients);
  if (reportOption->count() > 0) options.report = report;
  s.proofs = *proof_mode_from_name(proofs);
  if (cheatOption->count() > 0) s.cheat = cheat_from_name(cheat);
  // Tells a bare command from one with options, which run_program uses to decide on the progress
  // line. --quiet alone leaves it unset.
  for (const CLI::Option* option : app.get_options())
    if (option != quietOption && option->count() > 0) options.anyOption = true;
  // Runs after the default K was cut to N, since check would otherwise refuse a plain --clients 2.
  try {
    check(options, context.processes);
  } catch (const InvalidOptions& e) {
    return {std::nullopt, refuse(err, program, e.what())};
  }
  return {options, 0};
}

}  // namespace kavori
