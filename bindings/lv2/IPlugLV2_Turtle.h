#pragma once

#include "bindings/lv2/IPlugLV2.h"

#include <string>

// What the Turtle of an LV2 bundle says beyond the plug-in's own records.
struct LV2BundleInfo {
  std::string uri;     // the plug-in with every channel; the mono form adds ":mono"
  std::string binary;  // the plug-in binary's file name inside the bundle
  std::string license; // a URI
  // Further Turtle, written as it stands: after the manifest's entries, and as further
  // predicates of each plug-in (each ending in " ;"), such as a UI's entries.
  std::string manifestExtra;
  std::string pluginExtra;
};

// The port symbol of a parameter: its name in lower case, every character other than a letter
// or digit replaced by "_" ("Low Shelf Freq" gives "low_shelf_freq").
std::string LV2PortSymbol(const char* parameterName);

// manifest.ttl: each plug-in with its binary and the Turtle file `pluginTurtle`.
std::string LV2ManifestTurtle(const LV2BundleInfo& info, const std::string& pluginTurtle);
// The plug-ins' description: names, maker, version, features, the state interface and every port
// from the plug-in's parameter records (names, ranges, defaults, units, switches as toggles),
// the "enabled" switch and the latency output reporting `plug`'s latency.
std::string LV2PluginTurtle(const IPlugBase& plug, const LV2BundleInfo& info);
