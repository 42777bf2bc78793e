// The Korvel module: the plug-in class behind the binding's description and entry points.

#include "IPlug/IPlugAAX_Describe.h"
#include "equaliser/Korvel.h"

IPlugAAX* MakePlug() {
  return CreateKorvel();
}

int PlugLatencySamples() {
  return Korvel::kLatencySamples;
}
