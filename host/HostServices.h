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

  AAX_Result QueryInterface(const AAX_UID& iid, void** out) override;
  AAX_Result HandleAssertFailure(const char* file, std::int32_t line,
                                 const char* expression) override;
  AAX_Result Trace(const char* message) override;

  std::vector<Report> Assertions() const;
  std::vector<std::string> Traces() const;

private:
  bool quiet;
  mutable std::mutex mutex;
  std::vector<Report> assertions;
  std::vector<std::string> traces;
};
