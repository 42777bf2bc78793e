/*
 * Builds the Turtle text that declares the editor UI in the manifest and the line that ties a
 * plug-in to it; both derive the UI's URI through LV2UiUri, so the two always name the same
 * resource.
 */
#include "bindings/lv2/IPlugLV2UI_Turtle.h"

#include "bindings/lv2/LV2PortLayout.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <sstream>

namespace {

constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";

} // namespace

std::string LV2UiManifestTurtle(const std::string& pluginUri, const std::string& binary) {
  std::ostringstream out;
  out << "<" << LV2UiUri(pluginUri) << ">\n"
      << "    a <" << LV2_UI__X11UI << "> ;\n"
      << "    <" << kLv2 << "binary> <" << binary << "> ;\n"
      << "    <" << kLv2 << "requiredFeature> <" << LV2_UI__parent << "> , <"
      << LV2_INSTANCE_ACCESS_URI << "> ;\n"
      << "    <" << kLv2 << "optionalFeature> <" << LV2_UI__resize << "> , <" << LV2_UI__touch
      << "> , <" << LV2_UI__idleInterface << "> ;\n"
      << "    <" << kLv2 << "extensionData> <" << LV2_UI__idleInterface << "> .\n";
  return out.str();
}

// Ends in a semicolon, not a full stop, because it is inserted into a plug-in's unfinished
// description.
std::string LV2UiPluginTurtle(const std::string& pluginUri) {
  std::ostringstream out;
  out << "    <" << LV2_UI__ui << "> <" << LV2UiUri(pluginUri) << "> ;\n";
  return out.str();
}
