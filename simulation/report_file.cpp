/*
 * Writes a report so that its path shows either the former content or the complete new text:
 * commit fills a hidden temporary beside the target, closes it and renames it over the path. An
 * existing target that is not a regular file, such as a pipe, is opened and written directly.
 * Until commit closes the descriptor, the destructor closes it and removes the temporary.
 */
#include "kavori/simulation/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace kavori {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  throw std::runtime_error("cannot write report " + path + ": " + std::strerror(error));
}

}  // namespace

ReportFile::ReportFile(std::string target) : path(std::move(target)) {
  struct stat existing;
  inPlace = stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
  if (inPlace) {
    temporary = path;
    descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0) fail(path, errno);
    return;
  }
  const std::filesystem::path where(path);
  // The same directory keeps the rename within one file system; mkostemp replaces the X's in this
  // string, so temporary then names the real file.
  temporary = (where.parent_path() / ("." + where.filename().string() + ".XXXXXX")).string();
  descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) fail(path, errno);
  // mkstemp makes the file private; a report gets the mode of any new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
}

ReportFile::~ReportFile() {
  if (descriptor >= 0) {
    close(descriptor);
    if (!inPlace) unlink(temporary.c_str());
  }
}

void ReportFile::commit(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail(path, written < 0 ? errno : EIO);
    done += static_cast<std::size_t>(written);
  }
  const int closed = close(descriptor);
  // Cleared at once so that the destructor does not close the descriptor a second time.
  descriptor = -1;
  if (closed != 0) {
    const int error = errno;
    if (!inPlace) unlink(temporary.c_str());
    fail(path, error);
  }
  if (!inPlace && std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    fail(path, error);
  }
}

}  // namespace kavori
