/*
 * Keeps a mutex-guarded list of changed identifiers, each stored at most once. Marking one twice
 * or clearing one that is absent changes nothing and still returns AAX_SUCCESS.
 */
#include "platform/aax/AAX_CPacketDispatcher.h"

#include <algorithm>

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID id, bool isDirty) {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard guard(mutex);
  const auto found = std::find(dirty.begin(), dirty.end(), id);
  if (isDirty && found == dirty.end()) dirty.emplace_back(id);
  if (!isDirty && found != dirty.end()) dirty.erase(found);
  return AAX_SUCCESS;
}

bool AAX_CPacketDispatcher::IsDirty(AAX_CParamID id) const {
  if (!id) return false;
  std::lock_guard guard(mutex);
  return std::find(dirty.begin(), dirty.end(), id) != dirty.end();
}
