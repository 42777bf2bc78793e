#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PluginInstance;

// Korvel's state chunk as the host reads it: int32 version, int32 name length n, n bytes of
// preset name, double editor scale, then one little-endian double per parameter (its plain
// value) in index order.
struct KorvelState {
  std::int32_t version = 0;
  std::string presetName;
  double editorScale = 0.0;
  std::vector<double> values;

  // False with the reason when the bytes cannot be a Korvel state.
  static bool Decode(const std::vector<unsigned char>& bytes, KorvelState& state,
                     std::string& error);
  // One line per parameter: name, value and unit, formatted by the plug-in's own display of
  // the host parameter with identifier index + 1. Returns how many values were shown.
  std::size_t PrintValues(const PluginInstance& instance) const;
};
