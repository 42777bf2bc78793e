/*
 * Holds the host object and its services interface behind one mutex, and routes assertion reports
 * and trace messages to the host or to standard error. Set fills both pointers, which are
 * borrowed; the functions after it read them under the lock.
 */
#include "platform/aax/AAX_CHostServices.h"

#include "platform/aax/AAX_IHostServices.h"

#include <cstdio>
#include <mutex>

std::atomic<int> AAX_CHostServices::liveObjects{0};

namespace {

std::mutex servicesMutex;
AAX_IACFUnknown* hostObject = nullptr;
AAX_IHostServices* services = nullptr;

} // namespace

void AAX_CHostServices::Set(AAX_IACFUnknown* host) {
  void* found = nullptr;
  // A failed query counts as no services, yet the host object is still kept, so QueryHost can work
  // while IsSet returns false.
  if (host && host->QueryInterface(AAX_IID_HostServices, &found) != AAX_SUCCESS) found = nullptr;
  std::lock_guard guard(servicesMutex);
  services = static_cast<AAX_IHostServices*>(found);
  hostObject = host;
}

AAX_Result AAX_CHostServices::QueryHost(const AAX_UID& iid, void** out) {
  if (!out) return AAX_ERROR_NULL_OBJECT;
  *out = nullptr;
  std::lock_guard guard(servicesMutex);
  if (!hostObject) return AAX_ERROR_NULL_OBJECT;
  return hostObject->QueryInterface(iid, out);
}

bool AAX_CHostServices::IsSet() {
  std::lock_guard guard(servicesMutex);
  return services != nullptr;
}

void AAX_CHostServices::HandleAssertFailure(const char* file, int line, const char* expression) {
  // Held during the host's call, so Set waits until it returns.
  std::lock_guard guard(servicesMutex);
  if (services)
    services->HandleAssertFailure(file, line, expression);
  else
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", expression, file, line);
}

void AAX_CHostServices::Trace(const char* message) {
  std::lock_guard guard(servicesMutex);
  if (services)
    services->Trace(message);
  else
    std::fprintf(stderr, "%s\n", message);
}
