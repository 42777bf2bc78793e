/*
 * Turns preset names into files below Folder() and moves parameter values between those files and
 * a plug-in instance. Loading takes two calls: Read fills a PresetData and leaves the instance as
 * it was, then Apply sends that data to the instance. Save goes the other way, from the instance's
 * values to a file. All three rely on the order IndexedParameters gives, so values[0] belongs to
 * identifier "1". No state is kept between calls; a failure returns false with a sentence in
 * `error`.
 */
#include "host/UserPresets.h"

#include "host/Commands.h"
#include "host/KorvelState.h"
#include "host/PluginInstance.h"
#include "presets/PWPresetsManager.h"
#include "presets/PresetFile.h"
#include "presets/PresetName.h"
#include "presets/PresetsFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace UserPresets {
namespace {

constexpr const char* kExtension = PWPresetsManager::kExtension;
constexpr const char* kDefaultName = PWPresetsManager::kDefaultName;

std::string PathOf(const std::string& name) {
  return Folder() + "/" + name + kExtension;
}

// The plug-in's parameters in index order: host identifiers 1, 2, ...
std::vector<const PluginInstance::Parameter*> IndexedParameters(const PluginInstance& instance) {
  std::vector<const PluginInstance::Parameter*> indexed;
  for (int i = 1;; ++i) {
    const PluginInstance::Parameter* p = instance.FindParameter(std::to_string(i));
    // The first gap ends the list: with "1", "2" and "4" present, only two parameters come back.
    // The id is compared as well because a lookup that answers with a parameter of another
    // identifier must also end it.
    if (!p || p->id != std::to_string(i)) break;
    indexed.push_back(p);
  }
  return indexed;
}

} // namespace

std::string Folder() {
  return PresetsFolder::Default();
}

std::vector<std::string> List() {
  std::vector<std::string> names;
  PWPresetsManager::ListFolder(Folder(), names);
  return names;
}

bool Read(const std::string& name, const PluginInstance& instance, PresetData& preset,
          std::string& error) {
  // The name has to match a listed one byte for byte before PathOf builds a path from it.
  const std::vector<std::string> names = List();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    // Appended piece by piece: g++ 12 warns falsely about a literal + a temporary string.
    error = "no user preset named \"";
    error += HostCommands::Printable(name);
    error += '"';
    // With presets A and B the message ends "; the presets are: A, B"; with an empty list nothing
    // is added.
    for (std::size_t i = 0; i < names.size(); ++i) {
      error += i == 0 ? "; the presets are: " : ", ";
      error += HostCommands::Printable(names[i]);
    }
    return false;
  }
  std::string text;
  std::string reason;
  if (!PWPresetsManager::ReadPresetFile(PathOf(name), text, reason)) {
    error = "cannot read the preset \"";
    error += HostCommands::Printable(name);
    error += "\": " + reason;
    return false;
  }
  // As the presets manager does, a file whose values cannot all be read is not loaded.
  if (const int field = PresetFile::FirstUnreadableField(text); field != 0) {
    error = "cannot read the preset \"";
    error += HostCommands::Printable(name);
    error += "\": its field " + std::to_string(field) + " is not a number";
    return false;
  }
  // `preset` is assigned only here, so a failed Read leaves the caller's data unchanged.
  preset = PresetFile::Parse(text, static_cast<int>(IndexedParameters(instance).size()));
  return true;
}

bool Apply(PluginInstance& instance, const std::string& name, const PresetData& preset,
           std::string& error) {
  const auto parameters = IndexedParameters(instance);
  // The shorter list sets the end: 10 values for 16 parameters leave the last 6 parameters as they
  // were.
  for (std::size_t i = 0; i < parameters.size() && i < preset.values.size(); ++i)
    instance.SetNormalized(*parameters[i], preset.values[i]);
  std::vector<unsigned char> bytes;
  KorvelState state;
  std::string reason;
  // The state is fetched after the values were sent, so sending it back with a new name keeps
  // them. A failure from here on does not undo the values already sent.
  if (instance.GetState(bytes) != AAX_SUCCESS || !KorvelState::Decode(bytes, state, reason)) {
    error = "the plug-in gave no state to name the preset in";
    return false;
  }
  state.presetName = name;
  if (const AAX_Result result = instance.SetState(state.Encode()); result != AAX_SUCCESS) {
    error = "the plug-in refused the preset's name (result " + std::to_string(result) + ")";
    return false;
  }
  return true;
}

bool Save(const std::string& name, PluginInstance& instance, std::string& error) {
  // The editor's save dialog refuses the same names with the same words.
  if (!PresetName::Check(name, error)) return false;
  if (name == kDefaultName) {
    error = "the preset \"Default\" cannot be overwritten";
    return false;
  }
  // As the presets manager does, only a regular file is replaced; writing into a FIFO of that
  // name would wait for a reader.
  std::error_code ec;
  // For a name not used yet the status is "not found" and exists() is false, so a new preset
  // passes. status() follows symbolic links, so a link to a regular file passes too.
  const std::filesystem::file_status kind = std::filesystem::status(PathOf(name), ec);
  if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
    error = "cannot write the preset \"";
    error += HostCommands::Printable(name);
    error += "\": its file is not a regular file";
    return false;
  }
  PresetData preset;
  preset.name = name;
  preset.note1 = "unused";
  preset.note2 = "unused";
  // Values are stored in the order Apply reads them back.
  for (const PluginInstance::Parameter* p : IndexedParameters(instance))
    preset.values.push_back(instance.Normalized(*p));
  const std::string text = PresetFile::Format(preset);
  return HostCommands::WriteBytes(PathOf(name),
                                  std::vector<unsigned char>(text.begin(), text.end()), error);
}

} // namespace UserPresets
