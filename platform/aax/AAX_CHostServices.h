#pragma once

#include "platform/aax/AAX.h"

#include <atomic>

class AAX_IHostServices;

// The library's wrapper around the host's assertion and trace services, set up by ACFStartup.
// Without a host (or before startup) reports go to standard error.
class AAX_CHostServices {
public:
  // Looks the services up on the host's object; null forgets them.
  // [host thread]
  static void Set(AAX_IACFUnknown* host);
  static bool IsSet();
  // Asks the host's object (as given to Set) for another of its interfaces.
  // [setup thread]
  static AAX_Result QueryHost(const AAX_UID& iid, void** out);
  // [any thread]
  static void HandleAssertFailure(const char* file, int line, const char* expression);
  // [any thread]
  static void Trace(const char* message);

  // Objects the host has created from this module and not yet deleted; the module may be
  // unloaded when this is 0.
  // [any thread]
  static void ObjectCreated() { liveObjects.fetch_add(1, std::memory_order_relaxed); }
  // [any thread]
  static void ObjectDestroyed() { liveObjects.fetch_sub(1, std::memory_order_relaxed); }
  // [any thread]
  static int LiveObjects() { return liveObjects.load(std::memory_order_relaxed); }

private:
  static std::atomic<int> liveObjects;
};

// Reports a failed check to the host with file, line and expression, then carries on.
#define AAX_ASSERT(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, #condition);      \
  } while (false)
