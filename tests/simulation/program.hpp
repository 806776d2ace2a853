// Runs the built program kavori (or kavori-scale) with a command line and
// collects what it wrote and how it ended.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kavori_test {

inline std::string contents(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ProgramRun {
  int status;  // the exit status, -1 if the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `binary arguments` (arguments as the shell reads them) with no input,
// standard output into stdoutPath (a temporary file by default).
inline ProgramRun run_program(const std::string& binary, const std::string& arguments,
                              std::string stdoutPath = "") {
  const bool captured = stdoutPath.empty();
  // Named by process: CTest runs the tests of one file side by side.
  const std::string stem = testing::TempDir() + "kavori_test_" + std::to_string(getpid());
  if (captured) stdoutPath = stem + ".out";
  const std::string errPath = stem + ".err";
  const std::string command =
      "'" + binary + "' " + arguments + " >'" + stdoutPath + "' 2>'" + errPath + "' </dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, captured ? contents(stdoutPath) : "", contents(errPath)};
}

inline ProgramRun run_kavori(const std::string& arguments, const std::string& stdoutPath = "") {
  return run_program(KAVORI_BINARY, arguments, stdoutPath);
}

}  // namespace kavori_test
