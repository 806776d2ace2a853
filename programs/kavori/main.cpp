// kavori: runs the reputation protocol's simulation. Without arguments it
// runs two servers, five clients and three rounds and prints one line per
// round; `kavori --help` lists the options. Exits 0 on success, 1 when the
// run fails (its reason on standard error after "kavori: "), 2 for a command
// line it cannot run.
#include <iostream>

#include "kavori/simulation/options.hpp"
#include "kavori/simulation/program.hpp"

using namespace kavori;

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = parse_command_line(argc, argv, std::cout, std::cerr);
  if (!parsed.options) return parsed.exitStatus;
  return run_program(*parsed.options, std::cout, std::cerr);
}
