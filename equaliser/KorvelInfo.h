#pragma once

#include "IPlug/PluginDescription.h"

// The processed path's group delay with every band flat, rounded to whole samples: 3.30 samples
// from 100 Hz to 1 kHz at every host rate (the half-band filters' delay; the plug-in tests
// measure it). The bypass delay line delays by the same amount.
constexpr int kKorvelLatencySamples = 3;

// Everything Korvel is, in one record: names, version, layouts, latency, editor size, the
// identifiers of every format and the parameter table. Bindings read it through PluginInfo().
const PluginDescription& KorvelInfo();
