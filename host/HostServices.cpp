/*
 * Answers the module's requests for host interfaces and keeps what it reports, with one mutex
 * guarding both lists so that reports and reads may come from different threads.
 */
#include "host/HostServices.h"

#include "bindings/aax/AAXHostWindowSystem.h"

#include <cstdio>

AAX_Result HostServices::QueryInterface(const AAX_UID& iid, void** out) {
  if (!out) return AAX_ERROR_NULL_OBJECT;
  if (iid == AAX_IID_HostServices) {
    *out = static_cast<AAX_IHostServices*>(this);
    return AAX_SUCCESS;
  }
  // Without a window system set, this request falls through to the unimplemented answer and a null
  // pointer.
  if (iid == AAX_IID_WindowSystem && windowSystem) {
    *out = windowSystem;
    return AAX_SUCCESS;
  }
  *out = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result HostServices::HandleAssertFailure(const char* file, std::int32_t line,
                                             const char* expression) {
  // A null string becomes "?", because a std::string cannot be built from a null pointer.
  Report report{file ? file : "?", line, expression ? expression : "?"};
  if (!quiet)
    std::fprintf(stderr, "korvel-host: plug-in assertion failed: %s (%s:%d)\n",
                 report.expression.c_str(), report.file.c_str(), report.line);
  // Locked only after printing, so a slow standard error does not hold up readers.
  std::lock_guard guard(mutex);
  assertions.push_back(std::move(report));
  return AAX_SUCCESS;
}

AAX_Result HostServices::Trace(const char* message) {
  const std::string text = message ? message : "";
  if (!quiet) std::fprintf(stderr, "korvel-host: plug-in: %s\n", text.c_str());
  std::lock_guard guard(mutex);
  traces.push_back(text);
  return AAX_SUCCESS;
}

// Returns a copy made under the lock, so later reports do not disturb the caller's list.
std::vector<HostServices::Report> HostServices::Assertions() const {
  std::lock_guard guard(mutex);
  return assertions;
}

std::vector<std::string> HostServices::Traces() const {
  std::lock_guard guard(mutex);
  return traces;
}
