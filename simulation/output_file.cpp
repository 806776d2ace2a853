/*
 * Delivers a text to a path in one commit. A regular or new target gets it through a temporary
 * file in its own directory, renamed over the path only once written and closed, while a device or
 * pipe that already exists is written in place. A failure throws with kind and path, and the
 * temporary is removed.
 */
#include "kavori/simulation/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace kavori {

void OutputFile::fail(int error) const {
  throw std::runtime_error("cannot write " + kind + " " + path + ": " + std::strerror(error));
}

OutputFile::OutputFile(std::string target, std::string kind) : path(std::move(target)), kind(std::move(kind)) {
  struct stat existing;
  inPlace = stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
  if (inPlace) {
    temporary = path;
    descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0) fail(errno);
    return;
  }
  const std::filesystem::path where(path);
  std::filesystem::path name = ".";
  name += where.filename();
  // For run.json the template is .run.json.XXXXXX, whose X's mkostemp overwrites with the name it
  // chose.
  name += ".XXXXXX";
  temporary = (where.parent_path() / name).string();
  descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) fail(errno);
  // mkstemp makes the file private; a report gets the mode of any new file.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put straight back; a mask of 022 makes the
  // mode below 0644.
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
}

OutputFile::~OutputFile() {
  if (descriptor >= 0) {
    close(descriptor);
    if (!inPlace) unlink(temporary.c_str());
  }
}

void OutputFile::commit(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail(written < 0 ? errno : EIO);
    done += static_cast<std::size_t>(written);
  }
  const int closed = close(descriptor);
  descriptor = -1;
  if (closed != 0) {
    const int error = errno;
    if (!inPlace) unlink(temporary.c_str());
    fail(error);
  }
  if (!inPlace && std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    fail(error);
  }
}

}  // namespace kavori
