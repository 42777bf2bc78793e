#pragma once

#include "platform/aax/AAX.h"

#include <mutex>
#include <string>
#include <vector>

// Marks parameters whose new values are waiting to be sent on to the processing side. Nothing in
// this layer sends packets (the binding's processing reads parameter values directly); the marks
// record which identifiers changed.
class AAX_CPacketDispatcher {
public:
  // [any thread]
  AAX_Result SetDirty(AAX_CParamID id, bool dirty);
  // [any thread]
  bool IsDirty(AAX_CParamID id) const;

private:
  mutable std::mutex mutex;
  std::vector<std::string> dirty;
};
