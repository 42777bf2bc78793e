// Korvel's factory for the binding seam, compiled with the class once per binding.

#include "IPlug/PluginEntry.h"
#include "equaliser/Korvel.h"

IPlugBase* MakePlugin() {
  return CreateKorvel();
}
