/*
 * Turns a state chunk into fields and back, and prints its values through a live plug-in instance.
 * Decode checks each length before it reads, and Encode writes the same fields in the same order.
 * PrintValues pairs the value at position i with the parameter whose identifier is i + 1.
 */
#include "host/KorvelState.h"

#include "host/Commands.h"
#include "host/PluginInstance.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

template <typename T>
bool ReadAt(const std::vector<unsigned char>& bytes, std::size_t pos, T& out) {
  // Subtracting only after the first test keeps the unsigned difference from wrapping; memcpy
  // allows a position that is not aligned for T.
  if (pos > bytes.size() || bytes.size() - pos < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + pos, sizeof(T));
  return true;
}

} // namespace

// On false, the state may already hold the fields read before the failure.
bool KorvelState::Decode(const std::vector<unsigned char>& bytes, KorvelState& state,
                         std::string& error) {
  std::int32_t length = 0;
  if (!ReadAt(bytes, 0, state.version) || !ReadAt(bytes, 4, length)) {
    error = "it is too short to hold a state";
    return false;
  }
  // The two reads above proved at least 8 bytes, so the subtraction cannot wrap.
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
  state.values.clear();
  // With a 5-byte name the scale sits at 13 and the values start at 21; a tail shorter than 8
  // bytes is not read.
  for (pos += 8; pos + 8 <= bytes.size(); pos += 8) {
    double v = 0.0;
    ReadAt(bytes, pos, v);
    state.values.push_back(v);
  }
  return true;
}

std::vector<unsigned char> KorvelState::Encode() const {
  std::vector<unsigned char> bytes;
  const auto append = [&](const void* data, std::size_t size) {
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
  };
  const auto length = static_cast<std::int32_t>(presetName.size());
  append(&version, sizeof version);
  append(&length, sizeof length);
  append(presetName.data(), presetName.size());
  append(&editorScale, sizeof editorScale);
  for (const double v : values)
    append(&v, sizeof v);
  return bytes;
}

std::size_t KorvelState::PrintValues(const PluginInstance& instance) const {
  std::size_t shown = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    const PluginInstance::Parameter* p = instance.FindParameter(id);
    // FindParameter also matches display names, so the identifier is compared again; the first
    // value without its own parameter ends the listing.
    if (!p || p->id != id) break;
    // A NaN has no place on the parameter's scale (loading the state leaves that parameter
    // alone), so it is shown as it is rather than as the bottom of the range.
    if (std::isnan(values[i])) {
      std::fprintf(HostCommands::Results(), "  %-20s nan (not a value)\n", p->info.name);
      ++shown;
      continue;
    }
    double normalized = 0.0;
    if (!instance.NormalizedFromReal(*p, values[i], normalized)) break;
    std::fprintf(HostCommands::Results(), "  %-20s %s\n", p->info.name,
                 HostCommands::ValueWithUnit(instance.ValueTextFor(*p, normalized)).c_str());
    ++shown;
  }
  return shown;
}
