// Korvel's side of the binding seam, compiled with the class once per binding.

#include "IPlug/PluginEntry.h"
#include "equaliser/Korvel.h"
#include "equaliser/KorvelInfo.h"

const PluginDescription& PluginInfo() {
  return KorvelInfo();
}

IPlugBase* MakePlugin() {
  return CreateKorvel();
}
