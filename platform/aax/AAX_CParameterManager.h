#pragma once

#include "platform/aax/AAX_IParameter.h"

#include <memory>
#include <vector>

class AAX_IAutomationDelegate;

// Owns an instance's parameter objects, in the order they were added, and finds them by their
// exact identifier text.
class AAX_CParameterManager {
public:
  // Takes ownership; a null parameter is ignored. The parameter is registered with the
  // automation system when there is one.
  void AddParameter(AAX_IParameter* parameter);
  void SetAutomationDelegate(AAX_IAutomationDelegate* automation);

  int NumParameters() const { return static_cast<int>(parameters.size()); }
  // Null for an index out of range or an unknown identifier.
  AAX_IParameter* GetParameter(int index) const;
  AAX_IParameter* GetParameterByID(AAX_CParamID id) const;

private:
  std::vector<std::unique_ptr<AAX_IParameter>> parameters;
  AAX_IAutomationDelegate* automation = nullptr;
};
