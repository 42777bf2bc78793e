#pragma once

// Korvel's sixteen parameter indices, in the order of the parameter table, the saved state, the
// host identifiers ("1" to "16") and the LV2 control ports. The engine, the plug-in class, the
// editor, the bindings and the tests all name a parameter by these, never by its number.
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
