// Writes the Turtle of an LV2 bundle from the plug-in's description alone (PluginInfo): the
// ports' symbols, names, ranges, defaults, units and groups come from its parameter records, so
// no plug-in instance is made.
//
// usage: korvel-lv2-turtle BUNDLE_DIR BINARY_NAME PLUGIN_TURTLE_NAME

#include "IPlug/PluginEntry.h"
#include "bindings/lv2/IPlugLV2UI_Turtle.h"
#include "bindings/lv2/IPlugLV2_Turtle.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (file) return true;
  std::fprintf(stderr, "korvel-lv2-turtle: cannot write %s\n", path.c_str());
  return false;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: korvel-lv2-turtle BUNDLE_DIR BINARY_NAME PLUGIN_TURTLE_NAME\n");
    return 2;
  }
  const PluginDescription& plugin = PluginInfo();
  LV2BundleInfo info;
  info.binary = argv[2];
  // Both plug-ins share the editor, an X11 UI in the same binary.
  info.pluginExtra = LV2UiPluginTurtle(plugin.lv2.uri);
  info.manifestExtra = LV2UiManifestTurtle(plugin.lv2.uri, info.binary);
  info.manifestExtra.insert(info.manifestExtra.begin(), '\n');
  const std::string bundle = argv[1];
  const std::string pluginTurtle = argv[3];
  const bool written =
      WriteFile(bundle + "/manifest.ttl", LV2ManifestTurtle(plugin, info, pluginTurtle)) &&
      WriteFile(bundle + "/" + pluginTurtle, LV2PluginTurtle(plugin, info));
  return written ? 0 : 1;
}
