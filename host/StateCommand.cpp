/*
 * Decodes a saved chunk and prints its contents. The file is read and decoded before the module is
 * loaded, so a bad file fails without it; the instance then supplies the parameters the values are
 * printed and counted against.
 */
#include "host/Commands.h"
#include "host/KorvelState.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <cstdio>

namespace HostCommands {

int State(const std::string& modulePath, const Arguments& args) {
  if (args.size() != 2 || args[0] != "show") return UsageError("state takes show FILE");
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadBytes(args[1], KorvelState::kMaxBytes, bytes, error)) return Fail(error);
  KorvelState state;
  if (!KorvelState::Decode(bytes, state, error))
    return Fail(args[1] + " is not a Korvel state: " + error);

  auto module = LoadModule(modulePath);
  if (!module) return kFailed;
  auto instance = PluginInstance::Create(*module, 1, 48000.0, error);
  if (!instance) return Fail(error);

  const auto v = static_cast<std::uint32_t>(state.version);
  // Each version part is one byte: 0x010203 prints as 1.2.3.
  std::fprintf(Results(), "version: %u.%u.%u (0x%06X)\npreset: %s\neditor scale: %.2f\n", v >> 16,
               (v >> 8) & 0xFF, v & 0xFF, v, Printable(state.presetName).c_str(),
               state.editorScale);
  const std::size_t shown = state.PrintValues(*instance);
  // The master bypass is taken off the count, so a complete state is not reported as short for
  // lacking it.
  const std::size_t expected = instance->Parameters().size() - (instance->MasterBypass() ? 1 : 0);
  if (shown < expected)
    std::fprintf(Results(), "(the state holds %zu of the %zu parameter values%s)\n", shown,
                 expected,
                 state.values.size() < expected ? "; the plug-in refuses a state cut short" : "");
  return kOk;
}

} // namespace HostCommands
