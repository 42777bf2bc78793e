#include "host/PendingFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

PendingFile::PendingFile(const std::string& target) : target(target) {
  const std::filesystem::path path(target);
  // Built piece by piece: g++ 12 warns falsely about "." + a string in an initializer.
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".partial-";
  hidden += std::to_string(getpid());
  temporary = path.parent_path() / hidden;
}

PendingFile::~PendingFile() {
  if (committed) return;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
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
  return true;
}
