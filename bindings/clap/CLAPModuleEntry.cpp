// The CLAP module's side of the binding seam: the plug-in class behind the binding comes from
// the plug-in's factory.

#include "IPlug/PluginEntry.h"
#include "bindings/clap/IPlugCLAP.h"

#include <memory>

IPlugCLAP* MakeCLAPPlug() {
  std::unique_ptr<IPlugBase> plug(MakePlugin());
  // The plug-in is compiled on this binding, so the cast fails only for a mislinked module.
  IPlugCLAP* clap = dynamic_cast<IPlugCLAP*>(plug.get());
  if (clap) plug.release();
  return clap;
}
