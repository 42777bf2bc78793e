#pragma once

#include "IPlug/PluginDescription.h"

#include <array>

// Korvel's sixteen parameter indices, in the order of the parameter table, the saved state, the
// host identifiers ("1" to "16") and the LV2 control ports. The plug-in class, the editor, the
// bindings and the tests name a parameter by these, never by its number.
enum KorvelParameter : int {
  kDrive = 0,
  kLowShelfFreq,
  kLowShelfGain,
  kMidFreq,
  kMidGain,
  kHighShelfFreq,
  kHighShelfGain,
  kHighPassFreq,
  kPhase,
  kBypass,
  kLowShelfBypass,
  kMidBypass,
  kHighShelfBypass,
  kHighPassBypass,
  kOutput,
  kSoftTran,
  kParameterCount
};

// Korvel's parameter records, in index order (KorvelParameter): the one table the plug-in
// class, the bindings' generators, the editor layout, the tests and the benchmarks read.
extern const std::array<ParameterRecord, kParameterCount> kKorvelParameters;
