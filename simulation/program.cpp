#include "simulation/program.hpp"

#include <exception>
#include <string>

#include "kavori/bgn/threads.hpp"
#include "simulation/output.hpp"

namespace {

void run(const SimulationOptions& options, std::ostream& out, const VoteMatrixStoreFactory& store) {
  Simulation simulation(options.settings, nullptr, store);
  simulation.register_clients();
  for (unsigned round = 0; round < options.settings.rounds; ++round) {
    if (!options.quiet) write_line(out, "Round " + std::to_string(round) + " commencing.");
    simulation.run_round(round);
    if (options.scores && !options.quiet)
      for (std::size_t i = 0; i < simulation.get_clients().size(); ++i)
        write_line(out, "client " + std::to_string(i) + ": " + simulation.get_clients()[i].get_score().value().get_str());
  }
}

}  // namespace

int run_program(const SimulationOptions& options, std::ostream& out, std::ostream& err,
                const VoteMatrixStoreFactory& store) {
  try {
    if (options.threads) kavori::set_thread_limit(*options.threads);
    run(options, out, store);
    return 0;
  } catch (const std::exception& e) {
    err << "kavori: " << e.what() << '\n' << std::flush;
  } catch (...) {
    err << "kavori: unknown exception\n" << std::flush;
  }
  return 1;
}
