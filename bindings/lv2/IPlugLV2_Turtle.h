#pragma once

#include "IPlug/PluginDescription.h"

#include <string>

// What the Turtle of an LV2 bundle says beyond the plug-in's description.
struct LV2BundleInfo {
  std::string binary; // the plug-in binary's file name inside the bundle
  // Further Turtle, written as it stands: after the manifest's entries, and as further
  // predicates of each plug-in (each ending in " ;"), such as a UI's entries.
  std::string manifestExtra;
  std::string pluginExtra;
};

// A group's symbol: its name in lower case, every character other than a letter or digit
// replaced by "_" ("Low Shelf" gives "low_shelf"). Port symbols are never derived: they are the
// parameter records' own.
std::string LV2GroupSymbol(const char* groupName);

// manifest.ttl: both plug-ins (the description's LV2 URI, and its mono form) with the binary and
// the Turtle file `pluginTurtle`.
std::string LV2ManifestTurtle(const PluginDescription& plugin, const LV2BundleInfo& info,
                              const std::string& pluginTurtle);
// The plug-ins' description: names (the mono plug-in under the description's mono name), class,
// licence, maker, version, features, the state interface, the audio ports in a stereo or mono
// input and output group, every parameter's control port from its record (symbol, name, range,
// default, unit, switches as toggles, logarithmic frequencies, its group), the "enabled" switch
// and the latency output reporting the description's latency.
std::string LV2PluginTurtle(const PluginDescription& plugin, const LV2BundleInfo& info);
