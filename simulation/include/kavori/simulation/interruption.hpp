// SIGINT and SIGTERM during a run that writes a report: the first signal
// stops the run at its next phase or tally step (RunInterrupted), so that a
// complete report of what ran can still take the target's place; a second
// one ends the process at once, as the signal would, after removing the
// report's temporary file (unlink is async-signal-safe).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <stdexcept>
#include <string>

namespace kavori {

// The run stopped for a signal; what() is "interrupted by SIGINT" or
// "interrupted by SIGTERM".
class RunInterrupted : public std::runtime_error {
 public:
  explicit RunInterrupted(int signal);
  int get_signal() const { return signal; }

 private:
  int signal;
};

class InterruptionGuard {
 public:
  // Catches both signals until destroyed (a signal ignored when the guard
  // is made, as in a run started in the background, stays ignored). They
  // are held back until remove_on_second names the file, so that no signal
  // can come between the file's making and its naming.
  InterruptionGuard();
  // The file a second signal removes; lets the signals in.
  void remove_on_second(const std::string& file);
  // Restores the earlier handlers and the signal mask.
  ~InterruptionGuard();
  InterruptionGuard(const InterruptionGuard&) = delete;
  InterruptionGuard& operator=(const InterruptionGuard&) = delete;
};

// Throws RunInterrupted if a guard caught a signal; from any thread.
void throw_if_interrupted();

// Ends the process by the signal's default action (after a run stopped by
// it has written its report).
[[noreturn]] void end_by_signal(int signal);

}  // namespace kavori
