#pragma once

#include "platform/aax/AAX_IHostServices.h"

#include <mutex>
#include <string>
#include <vector>

// The host's assertion and trace services: every report goes to standard error (unless quiet)
// and is kept, so a caller can tell whether the module complained.
class HostServices : public AAX_IHostServices, public AAX_IACFUnknown {
public:
  struct Report {
    std::string file;
    int line = 0;
    std::string expression;
  };

  explicit HostServices(bool quiet = false) : quiet(quiet) {}

  // The window system the host shows editors on (a korvel::window::WindowSystem), offered to the
  // module as AAX_IID_WindowSystem; null offers none. It must outlive every editor and instance
  // created while it is offered.
  void SetWindowSystem(void* system) { windowSystem = system; }

  AAX_Result QueryInterface(const AAX_UID& iid, void** out) override;
  AAX_Result HandleAssertFailure(const char* file, std::int32_t line,
                                 const char* expression) override;
  AAX_Result Trace(const char* message) override;

  std::vector<Report> Assertions() const;
  std::vector<std::string> Traces() const;

private:
  bool quiet;
  void* windowSystem = nullptr;
  mutable std::mutex mutex;
  std::vector<Report> assertions;
  std::vector<std::string> traces;
};
