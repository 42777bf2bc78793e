// Writes the Turtle of the Korvel.lv2 bundle from a Korvel made as the bundle's binary makes
// it, so the ports' names, ranges, defaults and units come from the parameter records alone.
//
// usage: korvel-lv2-turtle BUNDLE_DIR BINARY_NAME

#include "bindings/lv2/IPlugLV2UI_Turtle.h"
#include "bindings/lv2/IPlugLV2_Turtle.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr const char* kPluginTurtle = "Korvel.ttl";
constexpr const char* kLicense = "urn:pellwick:korvel:licence";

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
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvel-lv2-turtle BUNDLE_DIR BINARY_NAME\n");
    return 2;
  }
  const std::unique_ptr<IPlugLV2> plug(MakeLV2Plug());
  if (!plug) {
    std::fprintf(stderr, "korvel-lv2-turtle: the plug-in could not be created\n");
    return 1;
  }
  LV2BundleInfo info;
  info.uri = LV2PluginUri();
  info.binary = argv[2];
  info.license = kLicense;
  // Both plug-ins share the editor, an X11 UI in the same binary.
  info.pluginExtra = LV2UiPluginTurtle(info.uri);
  info.manifestExtra = LV2UiManifestTurtle(info.uri, info.binary);
  info.manifestExtra.insert(info.manifestExtra.begin(), '\n');
  const std::string bundle = argv[1];
  const bool written =
      WriteFile(bundle + "/manifest.ttl", LV2ManifestTurtle(info, kPluginTurtle)) &&
      WriteFile(bundle + "/" + kPluginTurtle, LV2PluginTurtle(*plug, info));
  return written ? 0 : 1;
}
