#pragma once

#include "presets/PresetData.h"

#include <string>
#include <vector>

class PluginInstance;

// The user presets as the plug-in's presets manager keeps them: one ".pwp" file per preset in
// the presets folder below the user's documents folder. A plug-in instance creates the folder
// and the "Default" preset when they are missing, so create one before listing.
namespace UserPresets {

std::string Folder();
// The preset names as the presets manager lists them (its own ListFolder): "Default" and the
// regular ".pwp" files, sorted byte-wise.
std::vector<std::string> List();
// False with a reason when there is no preset of that name, its file cannot be read or one of its
// values is not a number. As the
// presets manager reads it: values the file lacks are 0 up to the instance's parameter count.
bool Read(const std::string& name, const PluginInstance& instance, PresetData& preset,
          std::string& error);
// Sends the preset's normalized values to the instance as host automation values, parameter
// index i to the host parameter with identifier i + 1, then makes `name` the plug-in's current
// preset name the one way a host can: through the plug-in's state, which carries the name beside
// the values just sent. False with a reason when the plug-in gives or takes no state.
bool Apply(PluginInstance& instance, const std::string& name, const PresetData& preset,
           std::string& error);
// The instance's current values under `name`; false with a reason for a name that cannot be a
// preset file's name or when the file cannot be written.
bool Save(const std::string& name, PluginInstance& instance, std::string& error);

} // namespace UserPresets
