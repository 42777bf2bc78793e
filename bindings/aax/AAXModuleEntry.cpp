// The AAX-shaped module's side of the binding seam: the description's creation procedure and
// latency come from the plug-in's factory and description.

#include "IPlug/PluginEntry.h"
#include "bindings/aax/IPlugAAX.h"
#include "bindings/aax/IPlugAAX_Describe.h"

#include <memory>

IPlugAAX* MakePlug() {
  std::unique_ptr<IPlugBase> plug(MakePlugin());
  // The plug-in is compiled on this binding, so the cast fails only for a mislinked module.
  IPlugAAX* aax = dynamic_cast<IPlugAAX*>(plug.get());
  if (aax) plug.release();
  return aax;
}

int PlugLatencySamples() {
  return PluginInfo().latencySamples;
}
