// Runs the built program kavori (or kavori-scale) with a command line and
// collects what it wrote and how it ended.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavori_test {

// A directory of its own for a test's files, removed with everything in it
// when the test ends.
class Scratch {
 public:
  Scratch() {
    std::string pattern = testing::TempDir() + "kavori_test_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
    directory = pattern;
  }
  ~Scratch() { std::filesystem::remove_all(directory); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string path(const std::string& name) const { return (directory / name).string(); }
  // The names of the files in it, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path directory;
};

inline std::string contents(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Taskset lists of the first 1, 2, ... count CPUs of this process's
// affinity mask ("a", "a,b", ...; fewer if the mask has fewer).
inline std::vector<std::string> first_cpus(std::size_t count) {
  cpu_set_t mask;
  std::vector<std::string> lists;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return lists;
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE && lists.size() < count; ++cpu) {
    if (!CPU_ISSET(cpu, &mask)) continue;
    if (!list.empty()) list += ',';
    lists.push_back(list += std::to_string(cpu));
  }
  return lists;
}

struct ProgramRun {
  int status;  // the exit status, -1 if the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `binary arguments` (arguments as the shell reads them) with no input,
// standard output into stdoutPath (a scratch file by default).
inline ProgramRun run_program(const std::string& binary, const std::string& arguments,
                              std::string stdoutPath = "") {
  const Scratch scratch;
  const bool captured = stdoutPath.empty();
  if (captured) stdoutPath = scratch.path("out");
  const std::string errPath = scratch.path("err");
  const std::string command =
      "'" + binary + "' " + arguments + " >'" + stdoutPath + "' 2>'" + errPath + "' </dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, captured ? contents(stdoutPath) : "", contents(errPath)};
}

inline ProgramRun run_kavori(const std::string& arguments, const std::string& stdoutPath = "") {
  return run_program(KAVORI_BINARY, arguments, stdoutPath);
}

}  // namespace kavori_test
