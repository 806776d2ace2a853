// The progress line of a long run: one line on standard error, rewritten in
// place a few times a second (round, phase, tally cells done, elapsed
// time), cleared when the run ends and when Ctrl-C stops it. Meant for a
// terminal only; the program shows it only when standard error is one.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

#include "kavori/simulation/run_record.hpp"

namespace kavori {

class ProgressLine {
 public:
  // Starts showing the recorder's state; a tally has cellsPerTally cells.
  ProgressLine(const RunRecorder& recorder, unsigned rounds, std::size_t cellsPerTally);
  // Clears the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Clears the line and runs write (lines for the same terminal, which the
  // next update of the line then follows).
  void above(const std::function<void()>& write);

 private:
  void show();

  const RunRecorder& recorder;
  unsigned rounds;
  std::size_t cellsPerTally;
  void (*previousInterrupt)(int);
  std::mutex terminal;
  std::atomic<bool> stopping{false};
  std::thread painter;
};

}  // namespace kavori
