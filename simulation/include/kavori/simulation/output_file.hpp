// An output file (a report, a CSV, a picture) that is never seen
// half-written: the output goes to a temporary file beside its target (same
// directory, so same file system) and is renamed over the target only once
// complete, so the target is the earlier file, untouched, or the whole new
// output. A target that exists and is no regular file (a device, a pipe)
// is written in place, as nothing can be renamed over it.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <string>

namespace kavori {

class OutputFile {
 public:
  // Makes the temporary file at once, so that a target that cannot be
  // written is found before any work; throws std::runtime_error("cannot
  // write <kind> <path>: <reason>"), kind naming the output ("report").
  OutputFile(std::string path, std::string kind);
  // Removes the temporary file unless committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes text and moves it into place; throws std::runtime_error("cannot
  // write <kind> <path>: <reason>").
  void commit(const std::string& text);
  // Moves what another process wrote to the temporary file into place.
  void commit() { commit(""); }
  // The file being written (the target itself when written in place).
  const std::string& get_temporary() const { return temporary; }

 private:
  [[noreturn]] void fail(int error) const;

  std::string path;
  std::string kind;
  std::string temporary;
  int descriptor = -1;
  bool inPlace = false;
};

}  // namespace kavori
