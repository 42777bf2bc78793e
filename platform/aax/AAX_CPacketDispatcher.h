#pragma once

#include "platform/aax/AAX.h"

#include <mutex>
#include <string>
#include <vector>

// Marks parameters whose new values are waiting to be sent on to the processing side. Nothing in
// this layer sends packets; the marks tell a reader which identifiers changed since it last
// took them. Any thread.
class AAX_CPacketDispatcher {
public:
  AAX_Result SetDirty(AAX_CParamID id, bool dirty);
  bool IsDirty(AAX_CParamID id) const;
  // The marked identifiers, in the order they were first marked; clears the marks.
  std::vector<std::string> TakeDirty();

private:
  mutable std::mutex mutex;
  std::vector<std::string> dirty;
};
