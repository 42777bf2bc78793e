#include "host/Commands.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/aax/AAX.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace HostCommands {
namespace {

// Korvel's state: int32 version, int32 name length n, n bytes of preset name, double editor
// scale, then one little-endian double per parameter in index order.
struct DecodedState {
  std::int32_t version = 0;
  std::string presetName;
  double editorScale = 0.0;
  std::vector<double> values;
};

template <typename T>
bool ReadAt(const std::vector<unsigned char>& bytes, std::size_t pos, T& out) {
  if (pos > bytes.size() || bytes.size() - pos < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + pos, sizeof(T));
  return true;
}

bool Decode(const std::vector<unsigned char>& bytes, DecodedState& state, std::string& error) {
  std::int32_t length = 0;
  if (!ReadAt(bytes, 0, state.version) || !ReadAt(bytes, 4, length)) {
    error = "it is too short to hold a state";
    return false;
  }
  if (length < 0 || static_cast<std::size_t>(length) > bytes.size() - 8) {
    error = "its preset name runs past the end";
    return false;
  }
  state.presetName.assign(reinterpret_cast<const char*>(bytes.data()) + 8,
                          static_cast<std::size_t>(length));
  std::size_t pos = 8 + static_cast<std::size_t>(length);
  if (!ReadAt(bytes, pos, state.editorScale)) {
    error = "it ends before the editor scale";
    return false;
  }
  for (pos += 8; pos + 8 <= bytes.size(); pos += 8) {
    double v = 0.0;
    ReadAt(bytes, pos, v);
    state.values.push_back(v);
  }
  return true;
}

} // namespace

int State(const std::string& modulePath, const Arguments& args) {
  if (args.size() != 2 || args[0] != "show") return UsageError("state takes show FILE");
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadBytes(args[1], bytes, error)) return Fail(error);
  DecodedState state;
  if (!Decode(bytes, state, error)) return Fail(args[1] + " is not a Korvel state: " + error);

  auto module = LoadModule(modulePath);
  if (!module) return kFailed;
  auto instance = PluginInstance::Create(*module, 1, 48000.0, error);
  if (!instance) return Fail(error);

  const auto v = static_cast<std::uint32_t>(state.version);
  std::printf("version: %u.%u.%u (0x%06X)\npreset: %s\neditor scale: %.2f\n", v >> 16,
              (v >> 8) & 0xFF, v & 0xFF, v, state.presetName.c_str(), state.editorScale);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < state.values.size(); ++i) {
    const PluginInstance::Parameter* p = instance->FindParameter(std::to_string(i + 1));
    if (!p || p->id != std::to_string(i + 1)) break;
    double normalized = 0.0;
    instance->Effect().GetParameterNormalizedFromReal(p->id.c_str(), state.values[i], &normalized);
    std::printf("  %-20s %s\n", p->info.name,
                ValueWithUnit(instance->ValueTextFor(*p, normalized), p->info.unit).c_str());
    ++shown;
  }
  const std::size_t expected = instance->Parameters().size() - (instance->MasterBypass() ? 1 : 0);
  if (shown < expected)
    std::printf("(the state holds %zu of the %zu parameter values)\n", shown, expected);
  return kOk;
}

} // namespace HostCommands
