#pragma once

#include <filesystem>
#include <string>

// A file written under a hidden name and put in place only once it is complete, so a failed or
// interrupted write never leaves a partial file under the target's name (and an existing target
// stays as it was). The hidden file goes with this object unless Commit moved it into place, and
// with the program when any signal that ends it by default does (Ctrl-C, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGXFSZ, real-time signals, ...); only SIGKILL, which
// cannot be caught, leaves it behind.
//
// What "in place" means follows what the target is. A regular file, or a name not taken yet, is
// replaced by renaming the hidden file beside it over it; the new file keeps an old one's
// permissions. A symbolic link is followed and the file it leads to is replaced; the link stays.
// A device or a FIFO is not replaced: the finished file is written into it (a full device makes
// Commit fail).
class PendingFile {
public:
  explicit PendingFile(const std::string& target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Where to write: ".<name>.partial-<process id>-<n>" beside the file the target leads to, its
  // name shortened when needed so it is never longer than the target's own name (or 40 bytes);
  // for a device or a FIFO, a file in the system's temporary folder.
  const std::filesystem::path& Path() const { return temporary; }
  const std::string& Target() const { return target; }
  // Creates the hidden file empty, which tells early whether the target's folder takes files;
  // false with a one-line reason.
  bool Create(std::string& error);
  // Puts the written file in place; false with a one-line reason.
  bool Commit(std::string& error);

  // The file a name leads to once its symbolic links are followed (also a link that leads to a
  // name not taken yet), for telling whether two names are one file.
  static std::filesystem::path Destination(const std::string& name);

private:
  bool CopyIntoTarget(std::string& error) const;

  std::string target;
  std::filesystem::path destination;
  std::filesystem::path temporary;
  bool intoTarget = false; // a device or a FIFO, written into rather than replaced
  bool isFolder = false;
  bool committed = false;
  int slot = -1; // where the signal handler finds the hidden file's name
};
