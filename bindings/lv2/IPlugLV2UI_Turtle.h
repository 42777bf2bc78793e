#pragma once

#include <string>

// The Turtle of the LV2 UI (IPlugLV2UI) in a bundle. Full URIs, so it stands in any file
// whatever prefixes that file declares.

// The UI's own description, for the manifest: ui:X11UI in `binary`, ui:parent and
// instance-access required, ui:resize, ui:touch and ui:idleInterface used when offered.
std::string LV2UiManifestTurtle(const std::string& pluginUri, const std::string& binary);
// The predicate that gives a plug-in the UI, for each plug-in's description.
std::string LV2UiPluginTurtle(const std::string& pluginUri);
