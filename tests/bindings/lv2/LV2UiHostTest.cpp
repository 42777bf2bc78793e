// The bundle's UI in a host program of the suite's own (lv2_ui_test_host), for what a test
// cannot do to its own process: end it with a UI open, and take the X server away under an open
// UI. Under the sanitizer build both the host and the bundle are instrumented, so a use after
// free on the way out fails the host's exit status.

#include "TempDirectory.h"
#include "XvfbServer.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// The host program running on `display`, its standard output read line by line and its
// standard error kept in a file.
class HostProcess {
public:
  HostProcess(const std::string& mode, const std::string& display, const TempDirectory& work)
      : errorLog(work.Path() / "host.err") {
    fs::create_directories(work.Path() / "lv2");
    fs::create_symlink(fs::path(KORVEL_LV2_PATH) / "Korvel.lv2",
                       work.Path() / "lv2" / "Korvel.lv2");
    int ends[2];
    if (pipe(ends) != 0) return;
    const std::string lv2Path = (work.Path() / "lv2").string();
    const std::string home = work.Path().string();
    pid = fork();
    if (pid == 0) {
      dup2(ends[1], 1);
      const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      close(ends[0]);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      execl(KORVEL_LV2_UI_TEST_HOST, "lv2_ui_test_host", lv2Path.c_str(), mode.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    out = ends[0];
  }
  ~HostProcess() {
    if (out >= 0) close(out);
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // The next line of output, or "" when none comes within the time.
  std::string ReadLine(int timeoutMs) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      pollfd descriptor{out, POLLIN, 0};
      if (poll(&descriptor, 1, 50) <= 0) continue;
      char c = 0;
      if (read(out, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return {};
  }

  // The exit status, or -1 when the host was killed by a signal or did not end in time.
  int Wait(int timeoutMs) {
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

  std::string Errors() const {
    std::ifstream in(errorLog);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

private:
  fs::path errorLog;
  pid_t pid = -1;
  int out = -1;
  bool exited = false;
};

// A host that ends with the UI still open (no cleanup call, no instance freed) exits as it meant
// to: the UI's shared screen is never destroyed by a static destructor.
TEST(LV2UiHost, ExitingWithTheUiOpenEndsTheProcessCleanly) {
  XvfbServer& server = XvfbServer::Shared();
  if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
  TempDirectory work;
  HostProcess host("exit", server.Name(), work);
  EXPECT_EQ(host.ReadLine(20000), "open") << host.Errors();
  EXPECT_EQ(host.Wait(20000), 0) << host.Errors();
  EXPECT_EQ(host.Errors().find("AddressSanitizer"), std::string::npos) << host.Errors();
}

// When the X server goes away under an open UI, the UI tells the host through idle() that it is
// gone, and the host goes on to its own end; Xlib's default handler would have ended it.
TEST(LV2UiHost, ALostXServerEndsTheUiAndNotTheHost) {
  std::unique_ptr<XvfbServer> server = XvfbServer::StartOwn();
  if (!server->Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server->Reason();
  TempDirectory work;
  HostProcess host("server-lost", server->Name(), work);
  ASSERT_EQ(host.ReadLine(20000), "open") << host.Errors();
  server->Stop();
  EXPECT_EQ(host.ReadLine(20000), "gone") << host.Errors();
  EXPECT_EQ(host.Wait(20000), 0) << host.Errors();
  EXPECT_EQ(host.Errors().find("AddressSanitizer"), std::string::npos) << host.Errors();
}

} // namespace
} // namespace korvel::test
