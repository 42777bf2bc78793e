#pragma once

#include <string>
#include <vector>

// One user preset in memory. Names and notes are byte strings, compared byte-wise.
struct PresetData {
  std::string name;
  std::string note1;
  std::string note2;
  std::vector<double> values; // normalized (0..1), in parameter index order
};
