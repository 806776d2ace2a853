// A report file that is never seen half-written: the report goes to a
// temporary file beside its target (same directory, so same file system)
// and is renamed over the target only once complete, so the target is the
// earlier file, untouched, or the whole new report. A target that exists and
// is no regular file (a device, a pipe) is written in place, as nothing can
// be renamed over it.
#pragma once

#include <string>

namespace kavori {

class ReportFile {
 public:
  // Makes the temporary file at once, so that a target that cannot be
  // written is found before any work; throws std::runtime_error("cannot
  // write report <path>: <reason>").
  explicit ReportFile(std::string path);
  // Removes the temporary file unless committed.
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Writes text and moves it into place; throws std::runtime_error("cannot
  // write report <path>: <reason>").
  void commit(const std::string& text);
  // The file being written (the target itself when written in place).
  const std::string& get_temporary() const { return temporary; }

 private:
  std::string path;
  std::string temporary;
  int descriptor = -1;
  bool inPlace = false;
};

}  // namespace kavori
