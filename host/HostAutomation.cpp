/*
 * Keeps two lists behind one mutex: a log of every accepted request, and the set values still to
 * be echoed. A request is accepted only after its id has been registered, and DeliverPending later
 * takes the whole queue at once.
 */
#include "host/HostAutomation.h"

#include "platform/aax/AAX_IEffectParameters.h"

#include <algorithm>

AAX_Result HostAutomation::RegisterParameter(AAX_CParamID id) {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard guard(mutex);
  // Registering the same id again succeeds and keeps a single entry.
  if (!IsRegistered(id)) registered.emplace_back(id);
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostSetValueRequest(AAX_CParamID id, double normalized) {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard guard(mutex);
  if (!IsRegistered(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The value goes into both lists unclamped, so ClearEvents does not cancel a delivery. Posting
  // 0.2 and then 0.5 echoes both.
  events.push_back({Event::Kind::Set, id, normalized});
  pending.emplace_back(id, normalized);
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostTouchRequest(AAX_CParamID id) {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard guard(mutex);
  if (!IsRegistered(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
  events.push_back({Event::Kind::Touch, id, 0.0});
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostReleaseRequest(AAX_CParamID id) {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard guard(mutex);
  if (!IsRegistered(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
  events.push_back({Event::Kind::Release, id, 0.0});
  return AAX_SUCCESS;
}

bool HostAutomation::IsRegistered(AAX_CParamID id) const {
  // Compares the text of the id, not the pointer.
  return std::find(registered.begin(), registered.end(), id) != registered.end();
}

void HostAutomation::DeliverPending(AAX_IEffectParameters& instance) {
  std::vector<std::pair<std::string, double>> batch;
  {
    // The lock ends before the echo starts: the mutex is not recursive, so a plug-in posting from
    // inside the echo would otherwise block on its own thread.
    std::lock_guard guard(mutex);
    batch.swap(pending);
  }
  // The echo may post again (a plug-in that answers a value with another); those wait for the
  // next delivery.
  for (const auto& [id, value] : batch)
    instance.UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Automation);
}

std::size_t HostAutomation::PendingCount() const {
  std::lock_guard guard(mutex);
  return pending.size();
}

std::vector<HostAutomation::Event> HostAutomation::Events() const {
  std::lock_guard guard(mutex);
  return events;
}

void HostAutomation::ClearEvents() {
  std::lock_guard guard(mutex);
  events.clear();
}
