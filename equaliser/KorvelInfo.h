#pragma once

#include "IPlug/PluginDescription.h"

// Everything Korvel is, in one record: names, version, layouts, latency, editor size, the
// identifiers of every format and the parameter table. Bindings read it through PluginInfo().
const PluginDescription& KorvelInfo();
