#pragma once

#include "platform/aax/AAX.h"

// The host's assertion and trace services. Reports are informational: the reporting code carries
// on after the call.
class AAX_IHostServices {
public:
  virtual ~AAX_IHostServices() = default;
  // [any thread]
  virtual AAX_Result HandleAssertFailure(const char* file, std::int32_t line,
                                         const char* expression) = 0;
  // [any thread]
  virtual AAX_Result Trace(const char* message) = 0;
};
