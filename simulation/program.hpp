// The program kavori once its command line is parsed: the run, its lines on
// standard output, and how it ends.
#pragma once

#include <ostream>

#include "simulation/options.hpp"

// Runs the simulation as the options say and returns the exit status: 0, or
// 1 after "kavori: <reason>" on err (a failed score check, a score beyond
// the decryption limit, output that cannot be written, any other error).
int run_program(const SimulationOptions& options, std::ostream& out, std::ostream& err);
