#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace korvel::test {

// A private X server for the tests of the X11 backend: Xvfb on a display it picks itself
// (-displayfd, so parallel test programs never collide), 24-bit colour, no TCP, kept for the
// program's lifetime and stopped by its process id. Where Xvfb cannot run, Running() is false and
// Reason() says why, for the test's skip message.
class XvfbServer {
public:
  // The program's one server, started on first use; DISPLAY points at it from then on.
  static XvfbServer& Shared();
  // A server of the caller's own, which leaves DISPLAY alone: for a test that ends it.
  static std::unique_ptr<XvfbServer> StartOwn();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return pid > 0; }
  const std::string& Reason() const { return reason; }
  const std::string& Name() const { return name; } // ":N"
  int Width() const { return kWidth; }
  int Height() const { return kHeight; }
  // Ends the server now (its clients' connections break) and waits for it.
  void Stop();

private:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 800;
  explicit XvfbServer(bool setDisplay);

  pid_t pid = -1;
  std::string name;
  std::string reason;
};

} // namespace korvel::test
