// The LV2 module's side of the binding seam: the plug-in class, URI and rate check behind the
// binding's descriptor come from the plug-in's factory and description.

#include "IPlug/PluginEntry.h"
#include "bindings/lv2/IPlugLV2.h"

#include <memory>

IPlugLV2* MakeLV2Plug() {
  std::unique_ptr<IPlugBase> plug(MakePlugin());
  // The plug-in is compiled on this binding, so the cast fails only for a mislinked module.
  IPlugLV2* lv2 = dynamic_cast<IPlugLV2*>(plug.get());
  if (lv2) plug.release();
  return lv2;
}

const char* LV2PluginUri() {
  return PluginInfo().lv2.uri;
}

bool LV2SupportsSampleRate(double rate) {
  const PluginDescription& info = PluginInfo();
  return info.supportsSampleRate == nullptr || info.supportsSampleRate(rate);
}
