// The Korvel LV2 module: the plug-in class, URI and rate check behind the binding's descriptor.

#include "IPlug/IPlugLV2.h"
#include "equaliser/Korvel.h"
#include "equaliser/engine/EqEngine.h"

IPlugLV2* MakeLV2Plug() {
  return CreateKorvel();
}

const char* LV2PluginUri() {
  return "urn:pellwick:korvel";
}

bool LV2SupportsSampleRate(double rate) {
  return EqEngine::SupportsSampleRate(rate);
}
