#include "XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::test {

namespace {

// Xvfb starts in well under a second; a loaded machine gets ten.
constexpr int kStartTimeoutMs = 10000;

std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(std::string(rest.substr(0, colon))) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return {};
}

} // namespace

XvfbServer& XvfbServer::Shared() {
  static XvfbServer server(true);
  return server;
}

std::unique_ptr<XvfbServer> XvfbServer::StartOwn() {
  return std::unique_ptr<XvfbServer>(new XvfbServer(false));
}

XvfbServer::XvfbServer(bool setDisplay) {
  const std::string program = FindOnPath("Xvfb");
  if (program.empty()) {
    reason = "Xvfb is not installed (Debian package xvfb)";
    return;
  }
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    reason = std::string("no pipe for Xvfb: ") + std::strerror(errno);
    return;
  }
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  const std::string fd = std::to_string(pipeEnds[1]);
  const pid_t child = fork();
  if (child == 0) {
    // The server goes with the test program even when that is killed or aborts.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipeEnds[0]);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    // -noreset: the server keeps its state (the resource database a test sets) when the last
    // client leaves. Without MIT-SHM: cairo 1.16 keeps a few bytes of its shared-memory upload
    // path to the end of the process (the same with a cairo-only program), which the
    // sanitizer build's leak checker would report against every test; uploads then go through
    // plain PutImage, pixel for pixel the same.
    execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(),
          "-nolisten", "tcp", "-noreset", "-extension", "MIT-SHM", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    reason = std::string("cannot start Xvfb: ") + std::strerror(errno);
    return;
  }
  std::string number;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd descriptor{pipeEnds[0], POLLIN, 0};
    if (poll(&descriptor, 1, 100) <= 0) continue;
    char c = 0;
    if (read(pipeEnds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(pipeEnds[0]);
  if (number.empty()) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    reason = "Xvfb did not start (it gave no display number)";
    return;
  }
  pid = child;
  name = ":" + number;
  if (setDisplay) setenv("DISPLAY", name.c_str(), 1);
}

XvfbServer::~XvfbServer() {
  Stop();
}

void XvfbServer::Stop() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

} // namespace korvel::test
