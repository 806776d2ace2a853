// kavori: runs the reputation protocol's simulation. Takes no arguments and
// reads no input; prints one progress line per round and returns 0, or
// prints "kavori: " and the reason on standard error and returns 1.
#include <exception>
#include <iostream>

#include "simulation.hpp"

int main() {
  try {
    run_simulation(std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kavori: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "kavori: unknown exception\n";
  }
  return 1;
}
