#include "kavori/simulation/progress.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

namespace kavori {

namespace {

// Carriage return and "erase to end of line".
constexpr char clearLine[] = "\r\033[K";

void write_stderr(const char* text, std::size_t length) {
  // Best effort: a progress line that cannot be written is no reason to stop.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, length);
}

// Ctrl-C: clear the line (write is async-signal-safe), then end as the
// signal's default would.
extern "C" void clear_and_stop(int signal) {
  write_stderr(clearLine, sizeof clearLine - 1);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The width of the terminal on standard error; 80 where it has none (a
// launcher's pipe).
std::size_t terminal_columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

}  // namespace

ProgressLine::ProgressLine(const RunRecorder& recorder, unsigned rounds, std::size_t cellsPerTally)
    : recorder(recorder), rounds(rounds), cellsPerTally(cellsPerTally) {
  // A run that ignores Ctrl-C (started in the background) keeps ignoring
  // it, and one that handles it (to finish its report) keeps its handler;
  // the line is cleared when this object goes.
  previousInterrupt = std::signal(SIGINT, clear_and_stop);
  if (previousInterrupt != SIG_DFL) std::signal(SIGINT, previousInterrupt);
  // Shown at once, so that even the shortest run shows it.
  show();
  painter = std::thread([this] {
    while (!stopping) {
      show();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
}

ProgressLine::~ProgressLine() {
  stopping = true;
  painter.join();
  std::signal(SIGINT, previousInterrupt);
  write_stderr(clearLine, sizeof clearLine - 1);
}

void ProgressLine::above(const std::function<void()>& write) {
  const std::lock_guard lock(terminal);
  write_stderr(clearLine, sizeof clearLine - 1);
  write();
}

void ProgressLine::show() {
  const std::lock_guard lock(terminal);
  const int round = recorder.current_round();
  const int phase = recorder.current_phase();
  std::string line = clearLine;
  line += round < 0 ? "registration" : "round " + std::to_string(round) + " (of " + std::to_string(rounds) + ")";
  if (phase >= 0 && round >= 0) line += std::string(", ") + phase_name(allPhases[static_cast<std::size_t>(phase)]);
  if (phase == static_cast<int>(Phase::tally))
    line += ", " + std::to_string(recorder.tally_cells()) + " of " + std::to_string(cellsPerTally) + " cells";
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, ", %.1f s", recorder.elapsed_seconds());
  line += elapsed;
  // A line as wide as the terminal would wrap, and the next carriage return
  // would then leave its first part behind.
  line.resize(std::min(line.size(), sizeof clearLine - 1 + terminal_columns() - 1));
  write_stderr(line.data(), line.size());
}

}  // namespace kavori
