// The VST3 module's side of the binding seam: the plug-in class and description behind the
// factory come from the plug-in's own, and the module's three entry points.

#include "IPlug/PluginEntry.h"
#include "bindings/vst3/IPlugVST3.h"
#include "bindings/vst3/IPlugVST3Factory.h"

#include <memory>

IPlugVST3* MakeVST3Plug() {
  std::unique_ptr<IPlugBase> plug(MakePlugin());
  // The plug-in is compiled on this binding, so the cast fails only for a mislinked module.
  IPlugVST3* vst3 = dynamic_cast<IPlugVST3*>(plug.get());
  if (vst3) plug.release();
  return vst3;
}

const PluginDescription& VST3PluginInfo() {
  return PluginInfo();
}

extern "C" {

__attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
  static IPlugVST3Factory factory(VST3PluginInfo());
  return &factory;
}

// Nothing to set up or tear down: the factory is made on first use and lives with the module.
__attribute__((visibility("default"))) bool ModuleEntry(void*) {
  return true;
}

__attribute__((visibility("default"))) bool ModuleExit() {
  return true;
}

} // extern "C"
