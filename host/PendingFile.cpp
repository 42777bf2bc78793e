#include "host/PendingFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace {

// The hidden files of the moment, kept where a signal handler can reach them without allocating:
// a render interrupted with Ctrl-C removes them before the program ends.
constexpr int kSlots = 4;
constexpr std::size_t kPathBytes = 4096;
char slotPaths[kSlots][kPathBytes];
volatile std::sig_atomic_t slotInUse[kSlots];

extern "C" void RemovePendingFilesAndEnd(int signal) {
  for (int i = 0; i < kSlots; ++i)
    if (slotInUse[i]) unlink(slotPaths[i]);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installed once, for the signals that end a program from the terminal or the system; a signal
// the program was started to ignore stays ignored.
void InstallHandler() {
  static const bool installed = [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = RemovePendingFilesAndEnd;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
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

} // namespace

PendingFile::PendingFile(const std::string& target) : target(target) {
  const std::filesystem::path path(target);
  // Built piece by piece: g++ 12 warns falsely about "." + a string in an initializer.
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".partial-";
  hidden += std::to_string(getpid());
  temporary = path.parent_path() / hidden;
  InstallHandler();
  slot = TakeSlot(temporary.string());
}

PendingFile::~PendingFile() {
  if (!committed) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  }
  if (slot >= 0) slotInUse[slot] = 0;
}

bool PendingFile::Create(std::string& error) {
  if (std::ofstream(temporary, std::ios::binary | std::ios::trunc)) return true;
  error = "cannot write " + target + ": " + std::strerror(errno);
  return false;
}

bool PendingFile::Commit(std::string& error) {
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    error = "cannot write " + target + ": " + ec.message();
    return false;
  }
  committed = true;
  if (slot >= 0) slotInUse[slot] = 0;
  slot = -1;
  return true;
}
