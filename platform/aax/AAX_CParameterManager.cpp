/*
 * Stores the parameters and passes each one the current automation delegate, whichever of the two
 * arrives first.
 */
#include "platform/aax/AAX_CParameterManager.h"

#include <cstring>

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
  if (!parameter) return;
  parameters.emplace_back(parameter);
  if (automation) parameter->SetAutomationDelegate(automation);
}

void AAX_CParameterManager::SetAutomationDelegate(AAX_IAutomationDelegate* delegate) {
  automation = delegate;
  // Reaches parameters added before the delegate was set; a null delegate is passed on too, which
  // detaches them.
  for (const auto& parameter : parameters)
    parameter->SetAutomationDelegate(automation);
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int index) const {
  if (index < 0 || index >= NumParameters()) return nullptr;
  return parameters[static_cast<std::size_t>(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
  if (!id) return nullptr;
  // Linear search in order of adding, so the first of two equal identifiers wins.
  for (const auto& parameter : parameters)
    if (std::strcmp(parameter->Identifier(), id) == 0) return parameter.get();
  return nullptr;
}
