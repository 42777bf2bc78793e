/*
 * Feeds random text to the preset reader and checks that the result can be applied without leaving
 * a parameter outside its range. Each round builds a line, turns it into a preset either directly
 * or through a file and the manager, checks the values and then applies them. One plug-in and one
 * manager serve the whole run, so a round starts from the parameter values the previous one left.
 */
#include "PresetsTestPlugin.h"
#include "TempDirectory.h"
#include "presets/PWPresetsManager.h"
#include "presets/PresetFile.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using korvel::test::PresetsTestPlugin;
using korvel::test::TempDirectory;

// Lines made of pieces that stress the number conversion and the field split, plus raw bytes.
std::string RandomLine(std::mt19937& random) {
  // The comma fills three of the 35 places, so it comes up three times as often as any other
  // piece.
  static const std::string pieces[] = {",",        ",",      ",",
                                       "0",        "1",      "5",
                                       "9",        ".",      "-",
                                       "+",        "e",      "E",
                                       "e-",       "e+",     "nan",
                                       "NAN(12)",  "inf",    "infinity",
                                       "0x",       "p",      "1e308",
                                       "1e999",    "-1e999", "1e-320",
                                       "4.9e-324", " ",      "\t",
                                       "\r",       "\n",     "Default",
                                       "unused",   "\xff",   std::string(1, '\0'),
                                       "..",       "/"};
  std::uniform_int_distribution<int> length(0, 60);
  std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(pieces)) - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string line;
  for (int n = length(random); n > 0; --n) {
    const int p = piece(random);
    // A raw byte replaces the piece in 16 of 256 cases, and its value is a second draw, so it can
    // be anything from 0 to 255.
    if (byte(random) < 16)
      line += static_cast<char>(byte(random));
    else
      line += pieces[p];
  }
  return line;
}

TEST(PresetReaderFuzz, RandomLinesNeverPutAnInvalidValueIntoAParameter) {
  TempDirectory folder;
  PresetsTestPlugin plug;
  PWPresetsManager presets(&plug, PresetsTestPlugin::kParameterCount, folder.Path().string());
  std::mt19937 random(20261222);
  for (int round = 0; round < 3000; ++round) {
    const std::string line = RandomLine(random);
    PresetData preset;
    if (round % 10 == 0) {
      // Every tenth line goes through a file, as a damaged preset on disk would.
      std::ofstream(folder.Path() / "Fuzz.pwp", std::ios::binary) << line;
      // The temporary stream above is closed at the end of its statement, so the whole line is
      // written before the list is refreshed.
      presets.RefreshPresetList();
      preset = presets.FindPreset("Fuzz");
    } else {
      // Without the file, even an unreadable line must yield four values or more.
      preset = PresetFile::Parse(line, PresetsTestPlugin::kParameterCount);
    }
    // A file whose values cannot all be read gives no preset at all, which changes nothing.
    if (round % 10 == 0 && preset.values.empty())
      ASSERT_NE(PresetFile::FirstUnreadableField(line), 0) << "round " << round;
    else
      ASSERT_GE(preset.values.size(), 4u) << "round " << round;
    // NaN fails both comparisons; negative zero would pass them, hence the sign test.
    for (double v : preset.values)
      ASSERT_TRUE(v >= 0.0 && v <= 1.0 && !std::signbit(v)) << "round " << round << ": " << v;

    presets.ApplyPreset(preset, true);
    for (int i = 0; i < PresetsTestPlugin::kParameterCount; ++i) {
      const IPlugParameter& parameter = *plug.GetParameter(i);
      ASSERT_TRUE(std::isfinite(parameter.Value())) << "round " << round;
      ASSERT_GE(parameter.Value(), parameter.MinValue()) << "round " << round;
      ASSERT_LE(parameter.Value(), parameter.MaxValue()) << "round " << round;
    }
  }
}

} // namespace
