#include "presets/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {
namespace {

bool IsReadableKind(const struct stat& info, std::string& reason) {
  if (S_ISDIR(info.st_mode)) {
    reason = "it is a folder";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "it is not a regular file";
    return false;
  }
  return true;
}

std::string TooLarge(std::size_t limit) {
  return "it is larger than " + std::to_string(limit) + " bytes";
}

} // namespace

bool Read(const std::string& path, std::size_t limit, std::string& bytes, std::string& reason) {
  bytes.clear();
  // The kind is checked before opening, since opening a device can have effects of its own, and
  // again on the open file, which may have been swapped in between. O_NONBLOCK keeps the open of
  // a FIFO swapped in that way from waiting for a writer.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!IsReadableKind(info, reason)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = fstat(fd, &info) == 0 ? IsReadableKind(info, reason) : false;
  if (ok && static_cast<unsigned long long>(info.st_size) > limit) {
    reason = TooLarge(limit);
    ok = false;
  }
  // Reading stops once more than the limit has come, so a file that grew since fstat is caught.
  char buffer[1 << 14];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      ok = false;
    } else if (got == 0) {
      break;
    } else if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      reason = TooLarge(limit);
      ok = false;
    } else {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  if (!ok) bytes.clear();
  return ok;
}

} // namespace RegularFile
