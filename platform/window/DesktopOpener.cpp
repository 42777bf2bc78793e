/*
 * Starts a helper program with a single argument, blocks until it ends, and turns its exit status
 * into a yes or no.
 */
#include "platform/window/DesktopOpener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace korvel::window {

bool RunDesktopOpener(const std::string& url, const std::string& opener) {
  if (url.empty() || url.front() == '-' || opener.empty()) return false;
  std::string program = opener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait, so EINTR tries again rather than leaving the child unreaped.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace korvel::window
