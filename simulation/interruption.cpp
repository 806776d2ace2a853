/*
 * Handlers and polling code meet in one atomic: on_signal stores the first signal's number, and
 * throw_if_interrupted turns it into an exception on whichever thread asks. The guard's state is
 * global to the process, so only one guard may exist at a time.
 */
#include "kavori/simulation/interruption.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>

namespace kavori {

namespace {

std::atomic<int> caught{0};
// The temporary file of the guard in place (a copy of its name, so that the
// handler reads no std::string).
char removeOnSecond[4096];

extern "C" void on_signal(int signal) {
  int none = 0;
  // Succeeds only while caught is 0, so either signal counts as the second after the other.
  if (caught.compare_exchange_strong(none, signal)) return;
  if (removeOnSecond[0] != '\0') unlink(removeOnSecond);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

constexpr int guarded[] = {SIGINT, SIGTERM};
void (*previous[std::size(guarded)])(int);

}  // namespace

RunInterrupted::RunInterrupted(int signal)
    : std::runtime_error(std::string("interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM")), signal(signal) {}

sigset_t guarded_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : guarded) sigaddset(&set, signal);
  return set;
}

InterruptionGuard::InterruptionGuard() {
  caught = 0;
  removeOnSecond[0] = '\0';
  const sigset_t set = guarded_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  for (std::size_t k = 0; k < std::size(guarded); ++k) {
    previous[k] = std::signal(guarded[k], on_signal);
    // The earlier disposition is known only once replaced; the blocked mask keeps on_signal from
    // running here in between.
    if (previous[k] == SIG_IGN) std::signal(guarded[k], SIG_IGN);
  }
}

void InterruptionGuard::remove_on_second(const std::string& file) {
  const std::size_t length = std::min(file.size(), sizeof removeOnSecond - 1);
  file.copy(removeOnSecond, length);
  removeOnSecond[length] = '\0';
  const sigset_t set = guarded_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

InterruptionGuard::~InterruptionGuard() {
  const sigset_t set = guarded_set();
  // Unblocked before the handlers go back, so a signal still pending reaches on_signal. caught
  // keeps its value until the next guard.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  for (std::size_t k = 0; k < std::size(guarded); ++k) std::signal(guarded[k], previous[k]);
  removeOnSecond[0] = '\0';
}

void throw_if_interrupted() {
  if (const int signal = caught.load()) throw RunInterrupted(signal);
}

void end_by_signal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  // Reached only if raise returns, for example with the signal blocked; SIGINT (2) then gives
  // status 130.
  std::_Exit(128 + signal);
}

}  // namespace kavori
