#pragma once

#include "platform/aax/AAX_IAutomationDelegate.h"

#include <mutex>
#include <string>
#include <vector>

class AAX_IEffectParameters;

// The host's automation system for one instance. It records every request in order (the
// gestures a drag produces can be read back) and answers set requests the way a host does: the
// value goes back to the instance through UpdateParameterNormalizedValue when the host next
// delivers (DeliverPending), not inside the plug-in's own call. Like a host, it refuses requests
// for parameters that were never registered with it (AAX_ERROR_INVALID_PARAMETER_ID).
class HostAutomation : public AAX_IAutomationDelegate {
public:
  struct Event {
    enum class Kind { Touch, Set, Release };
    Kind kind;
    std::string id;
    double value = 0.0;
  };

  // [any thread]
  AAX_Result RegisterParameter(AAX_CParamID id) override;
  // [any thread]
  AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) override;
  // [any thread]
  AAX_Result PostTouchRequest(AAX_CParamID id) override;
  // [any thread]
  AAX_Result PostReleaseRequest(AAX_CParamID id) override;

  // Echoes the pending set requests to the instance, oldest first.
  // [ui thread]
  void DeliverPending(AAX_IEffectParameters& instance);
  // [any thread]
  std::size_t PendingCount() const;

  // [any thread]
  std::vector<Event> Events() const;
  // [any thread]
  void ClearEvents();

private:
  bool IsRegistered(AAX_CParamID id) const; // under the lock

  mutable std::mutex mutex;
  std::vector<Event> events;
  std::vector<std::pair<std::string, double>> pending;
  std::vector<std::string> registered;
};
