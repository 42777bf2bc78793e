/*
 * Builds the parameter table at compile time from small helpers, one per kind of control, and
 * publishes it as kKorvelParameters. Each helper starts from Named and sets only the fields its
 * kind needs; the others keep ParameterRecord's defaults. The order of the rows is checked during
 * compilation, because readers find a record by its KorvelParameter index.
 */
#include "equaliser/KorvelParameters.h"

namespace {

// A record's identity: its index, the names hosts and people see, and its group.
constexpr ParameterRecord Named(KorvelParameter index, const char* name, const char* symbol,
                                const char* hostId, const char* group) {
  ParameterRecord r;
  r.index = index;
  r.name = name;
  r.symbol = symbol;
  r.hostId = hostId;
  r.group = group;
  return r;
}

// A control of plus or minus 12 dB. Drive and Output reach the engine whole, while
// ApplyKorvelParameter halves a band's gain, so 12 dB becomes 6 dB in each of two stages.
constexpr ParameterRecord Level(KorvelParameter index, const char* name, const char* symbol,
                                const char* hostId, const char* group) {
  ParameterRecord r = Named(index, name, symbol, hostId, group);
  r.minValue = -12.0;
  r.maxValue = 12.0;
  r.step = 0.1;
  r.unit = "dB";
  return r;
}

// The limits and default are in the given unit, and ApplyKorvelParameter relies on that choice: Hz
// values pass unchanged, kHz values are multiplied by 1000. The minimum must stay above zero,
// since a logarithmic scale cannot reach it.
constexpr ParameterRecord Frequency(KorvelParameter index, const char* name, const char* symbol,
                                    const char* hostId, double defaultValue, double minValue,
                                    double maxValue, double step, const char* unit,
                                    const char* group) {
  ParameterRecord r = Named(index, name, symbol, hostId, group);
  r.defaultValue = defaultValue;
  r.minValue = minValue;
  r.maxValue = maxValue;
  r.step = step;
  r.unit = unit;
  r.logarithmic = true;
  return r;
}

// The engine takes any value above 0 as on.
constexpr ParameterRecord Switch(KorvelParameter index, const char* name, const char* symbol,
                                 const char* hostId, const char* group) {
  ParameterRecord r = Named(index, name, symbol, hostId, group);
  r.kind = ParameterKind::Bool;
  r.step = 1.0;
  r.offText = "Off";
  r.onText = "On";
  return r;
}

constexpr ParameterRecord MidFrequency() {
  ParameterRecord r =
      Frequency(kMidFreq, "Mid Freq", "mid_freq", "4", 4.1, 0.3, 8.0, 0.1, "kHz", "Mid");
  // Changes no value: the record stays in kHz, and the default 4.1 reaches the engine as 4100 Hz.
  r.hertzDisplay = true;
  return r;
}

// Carries no unit, and its range and default are ParameterRecord's own.
constexpr ParameterRecord SoftTran() {
  ParameterRecord r = Named(kSoftTran, "Soft Tran", "soft_tran", "16", "Output");
  r.step = 0.1;
  return r;
}

// The LV2 port symbols are those of the first LV2 release and must never change: hosts store
// sessions by them.
constexpr std::array<ParameterRecord, kParameterCount> kTable = {{
    Level(kDrive, "Drive", "drive", "1", "Input"),
    Frequency(kLowShelfFreq, "Low Shelf Freq", "low_shelf_freq", "2", 155.0, 10.0, 300.0, 1.0, "Hz",
              "Low Shelf"),
    Level(kLowShelfGain, "Low Shelf Gain", "low_shelf_gain", "3", "Low Shelf"),
    MidFrequency(),
    Level(kMidGain, "Mid Gain", "mid_gain", "5", "Mid"),
    Frequency(kHighShelfFreq, "High Shelf Freq", "high_shelf_freq", "6", 11.0, 6.0, 16.0, 0.1,
              "kHz", "High Shelf"),
    Level(kHighShelfGain, "High Shelf Gain", "high_shelf_gain", "7", "High Shelf"),
    Frequency(kHighPassFreq, "High Pass Freq", "high_pass_freq", "8", 5.0, 5.0, 1000.0, 1.0, "Hz",
              "High Pass"),
    Switch(kPhase, "Phase", "phase", "9", "Input"),
    Switch(kBypass, "Bypass", "bypass", "10", "Output"),
    Switch(kLowShelfBypass, "Low Shelf bypass", "low_shelf_bypass", "11", "Low Shelf"),
    Switch(kMidBypass, "Mid bypass", "mid_bypass", "12", "Mid"),
    Switch(kHighShelfBypass, "High Shelf bypass", "high_shelf_bypass", "13", "High Shelf"),
    Switch(kHighPassBypass, "High Pass bypass", "high_pass_bypass", "14", "High Pass"),
    Level(kOutput, "Output", "output", "15", "Output"),
    SoftTran(),
}};

// Compares each record's index with its position: with the Mid Freq and Mid Gain rows swapped,
// position 3 would hold index 4 and the build would stop. Host identifiers are not compared; they
// follow the index plus one, so index 3 has "4".
constexpr bool InIndexOrder() {
  for (int i = 0; i < kParameterCount; ++i)
    if (kTable[static_cast<std::size_t>(i)].index != i) return false;
  return true;
}
static_assert(InIndexOrder(), "the records are listed in index order");

} // namespace

// The header's extern declaration gives this const array external linkage; kTable itself stays
// private to this source.
const std::array<ParameterRecord, kParameterCount> kKorvelParameters = kTable;
