#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PluginInstance;

// Korvel's state chunk as the host reads it: int32 version, int32 name length n, n bytes of
// preset name, double editor scale, then one little-endian double per parameter (its plain
// value) in index order.
struct KorvelState {
  // A state is 144 bytes plus its preset name, and a name comes from a preset file of at most
  // 1 MiB; a file larger than this is no state of any Korvel.
  static constexpr std::size_t kMaxBytes = 16 << 20;

  std::int32_t version = 0;
  std::string presetName;
  double editorScale = 0.0;
  std::vector<double> values;

  // False with the reason when the bytes cannot be a Korvel state.
  static bool Decode(const std::vector<unsigned char>& bytes, KorvelState& state,
                     std::string& error);
  // The bytes Decode reads back.
  std::vector<unsigned char> Encode() const;
  // One line per parameter: name, value and unit, formatted by the plug-in's own display of
  // the host parameter with identifier index + 1. Returns how many values were shown.
  std::size_t PrintValues(const PluginInstance& instance) const;
};
