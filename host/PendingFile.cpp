#include "host/PendingFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The hidden files of the moment, kept where a signal handler can reach them without allocating:
// a render interrupted with Ctrl-C removes them before the program ends.
constexpr int kSlots = 4;
constexpr std::size_t kPathBytes = 4096;
char slotPaths[kSlots][kPathBytes];
volatile std::sig_atomic_t slotInUse[kSlots];

extern "C" void RemovePendingFilesAndEnd(int signal) {
  // Only async-signal-safe calls: unlink, sigaction and raise. The signal is raised again with
  // its default action once this handler returns, so the program ends as it would have.
  for (int i = 0; i < kSlots; ++i)
    if (slotInUse[i]) unlink(slotPaths[i]);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Signals whose default action does not end the program (or that cannot be caught).
bool EndsTheProgram(int signal) {
  for (const int other :
       {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH})
    if (signal == other) return false;
  return true;
}

// Installed once, for every signal that ends the program by default: from the terminal, the
// system, a closed pipe, a timer or a limit, real-time signals included. A signal the program
// was started to ignore stays ignored, and one something else in the process handles already
// (a sanitizer's) stays with it.
void InstallHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = RemovePendingFilesAndEnd;
    // A second signal during the clean-up waits: the first one ends the program.
    sigfillset(&action.sa_mask);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
      struct sigaction current {};
      // The C library keeps a few signals to itself: asking about them fails.
      if (!EndsTheProgram(signal) || sigaction(signal, nullptr, &current) != 0) continue;
      const bool defaultAction =
          (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
      if (defaultAction) sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

int TakeSlot(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slotInUse[i]) continue;
    std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
    slotInUse[i] = 1;
    return i;
  }
  return -1;
}

// Numbers the hidden files of this process, so two outputs never share one.
std::atomic<unsigned> hiddenFiles{0};

std::string UniqueSuffix() {
  return std::to_string(getpid()) + "-" + std::to_string(hiddenFiles.fetch_add(1));
}

std::size_t LongestName(const fs::path& folder) {
  const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// "." + the name + ".partial-<pid>-<n>", the name cut (at a UTF-8 character's start) so the whole
// is no longer than the name itself or 40 bytes, and never longer than the folder allows: where
// the final name fits, the hidden one fits too.
std::string HiddenName(const fs::path& destination) {
  const std::string name = destination.filename().string();
  const std::string suffix = ".partial-" + UniqueSuffix();
  const std::size_t limit =
      std::min(LongestName(destination.parent_path()), std::max<std::size_t>(name.size(), 40));
  std::size_t keep = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
  keep = std::min(keep, name.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
    --keep;
  std::string hidden = ".";
  hidden += name.substr(0, keep);
  hidden += suffix;
  return hidden;
}

fs::path TemporaryFolder() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : folder;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

fs::path PendingFile::Destination(const std::string& name) {
  fs::path path(name);
  std::error_code ec;
  // A chain of links, also one that ends at a name not taken yet; the loop bound stops a cycle.
  for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : resolved;
}

PendingFile::PendingFile(const std::string& target) : target(target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    isFolder = S_ISDIR(info.st_mode);
    intoTarget = !isFolder;
  }
  if (intoTarget) {
    temporary = TemporaryFolder() / ("korvel-host-" + UniqueSuffix());
  } else {
    destination = Destination(target);
    temporary = destination.parent_path() / HiddenName(destination);
  }
  InstallHandler();
  slot = TakeSlot(temporary.string());
}

PendingFile::~PendingFile() {
  if (!committed) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  if (slot >= 0) slotInUse[slot] = 0;
}

bool PendingFile::Create(std::string& error) {
  if (isFolder) {
    error = "cannot write " + target + ": it is a folder";
    return false;
  }
  if (intoTarget && access(target.c_str(), W_OK) != 0) {
    error = "cannot write " + target + ": " + std::strerror(errno);
    return false;
  }
  if (std::ofstream(temporary, std::ios::binary | std::ios::trunc)) return true;
  error = "cannot write " + target + ": " + std::strerror(errno);
  return false;
}

bool PendingFile::CopyIntoTarget(std::string& error) const {
  const int in = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = in < 0 ? -1 : open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  bool copied = out >= 0;
  char buffer[1 << 16];
  while (copied) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    copied = got > 0 && WriteAll(out, buffer, static_cast<std::size_t>(got));
  }
  int reason = errno;
  if (out >= 0 && close(out) != 0 && copied) {
    copied = false;
    reason = errno;
  }
  if (in >= 0) close(in);
  if (!copied) error = "cannot write " + target + ": " + std::strerror(reason);
  return copied;
}

bool PendingFile::Commit(std::string& error) {
  if (isFolder) return Create(error); // which names the reason
  if (intoTarget) {
    if (!CopyIntoTarget(error)) return false;
    std::error_code ignored;
    fs::remove(temporary, ignored);
  } else {
    // The new file takes the place of the old one with the old one's permissions and owner (the
    // owner only where the program may give it away).
    struct stat old {};
    if (stat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      // A refused chown (another user's file) leaves the new file the program's own.
      const bool sameOwner = chown(temporary.c_str(), old.st_uid, old.st_gid) == 0;
      chmod(temporary.c_str(), sameOwner ? old.st_mode & 07777 : old.st_mode & 0777);
    }
    std::error_code ec;
    fs::rename(temporary, destination, ec);
    if (ec) {
      error = "cannot write " + target + ": " + ec.message();
      return false;
    }
  }
  committed = true;
  if (slot >= 0) slotInUse[slot] = 0;
  slot = -1;
  return true;
}
