#pragma once

#include <filesystem>
#include <string>

// A file written under a hidden name beside its target and renamed over the target only once it
// is complete, so a failed or interrupted write never leaves a partial file under the target's
// name (and an existing target stays as it was). The hidden file goes with this object unless
// Commit moved it into place, and with the program when Ctrl-C (SIGINT, SIGTERM, SIGHUP) ends it.
class PendingFile {
public:
  explicit PendingFile(const std::string& target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Where to write: ".<target's name>.partial-<process id>" in the target's folder.
  const std::filesystem::path& Path() const { return temporary; }
  const std::string& Target() const { return target; }
  // Creates the hidden file empty, which tells early whether the target's folder takes files;
  // false with a one-line reason.
  bool Create(std::string& error);
  // Renames the written file over the target; false with a one-line reason.
  bool Commit(std::string& error);

private:
  std::string target;
  std::filesystem::path temporary;
  bool committed = false;
  int slot = -1; // where the signal handler finds the hidden file's name
};
