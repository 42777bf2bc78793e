/*
 * Checks a preset command, loads the plug-in and then lists, shows or saves user presets. The
 * command's form is checked before the module is loaded, so a usage error returns without starting
 * the plug-in. All three actions then create one instance, even list, which does not use it
 * directly. Show reads a preset into a PresetData and lets the instance put its values into words,
 * while save applies the requested settings to the instance and stores what it then holds.
 */
#include "host/Commands.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/UserPresets.h"

#include <cstdio>

namespace HostCommands {
namespace {

void ShowPreset(const PluginInstance& instance, const PresetData& preset) {
  std::fprintf(Results(), "preset: %s\nnotes: %s / %s\n", Printable(preset.name).c_str(),
               Printable(preset.note1).c_str(), Printable(preset.note2).c_str());
  for (std::size_t i = 0; i < preset.values.size(); ++i) {
    // Values are matched by position: values[0] belongs to the parameter found as "1", values[1]
    // to "2". A value with no such parameter is skipped, so a longer list still prints.
    const PluginInstance::Parameter* p = instance.FindParameter(std::to_string(i + 1));
    if (!p) continue;
    std::fprintf(Results(), "  %-20s %s\n", p->info.name,
                 ValueWithUnit(instance.ValueTextFor(*p, preset.values[i])).c_str());
  }
}

} // namespace

int Presets(const std::string& modulePath, const Arguments& args) {
  if (args.empty()) return UsageError("presets needs list, show NAME or save NAME");
  const std::string& action = args[0];
  if (action == "list" && args.size() != 1) return UsageError("presets list takes no arguments");
  if (action == "show" && args.size() != 2) return UsageError("presets show takes one name");
  if (action != "list" && action != "show" && action != "save")
    return UsageError("presets knows list, show and save, not " + action);

  std::vector<std::string> settings;
  if (action == "save") {
    // A name may not start with "--", so "save --set A=1" is reported as lacking a name instead of
    // saving a preset called "--set".
    if (args.size() < 2 || args[1].rfind("--", 0) == 0)
      return UsageError("presets save needs a name");
    for (std::size_t i = 2; i < args.size(); ++i) {
      if (args[i] != "--set" || i + 1 >= args.size())
        return UsageError("presets save takes --set NAME=VALUE, not " + args[i]);
      // The increment steps onto the value and the loop's own then moves past it: with "save Warm
      // --set A=1", i goes from 2 to 3, then to 4. The bound checked just above keeps this access
      // in range.
      if (!IsSetting(args[++i]))
        return UsageError("--set takes NAME=VALUE, not \"" + args[i] + "\"");
      settings.push_back(args[i]);
    }
  }

  // The plug-in's presets manager creates the folder and "Default" when they are missing.
  auto module = LoadModule(modulePath);
  if (!module) return kFailed;
  std::string error;
  // No audio is rendered here, so one channel at 48 kHz only serves to create the instance.
  auto instance = PluginInstance::Create(*module, 1, 48000.0, error);
  if (!instance) return Fail(error);

  if (action == "list") {
    for (const std::string& name : UserPresets::List())
      std::fprintf(Results(), "%s\n", Printable(name).c_str());
    return kOk;
  }
  if (action == "show") {
    PresetData preset;
    if (!UserPresets::Read(args[1], *instance, preset, error)) return Fail(error);
    ShowPreset(*instance, preset);
    return kOk;
  }
  // Settings are applied in the order given, and the first one that fails returns before Save is
  // reached.
  for (const std::string& setting : settings)
    if (!ApplySetting(*instance, setting)) return kFailed;
  if (!UserPresets::Save(args[1], *instance, error)) return Fail(error);
  std::fprintf(Results(), "saved preset %s in %s\n", Printable(args[1]).c_str(),
               UserPresets::Folder().c_str());
  return kOk;
}

} // namespace HostCommands
