#pragma once

#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqBand.h"

// A parameter's plain value handed to the engine in its own terms: kHz to Hz, half of each band's
// gain to each of its two stages, switches on above 0. Written once for the plug-in class; the
// engine's plain reference in the tests has the same setters, hence the template.
template <typename Engine>
void ApplyKorvelParameter(Engine& engine, int index, double value) {
  constexpr double kStageShare = 0.5;
  constexpr double kHzPerKHz = 1000.0;
  const bool on = value > 0.0;
  switch (index) {
  case kDrive:
    return engine.SetDrive(value);
  case kLowShelfFreq:
    return engine.SetBandFrequency(EqBand::LowShelf, value);
  case kLowShelfGain:
    return engine.SetBandGain(EqBand::LowShelf, value * kStageShare);
  case kMidFreq:
    return engine.SetBandFrequency(EqBand::Mid, value * kHzPerKHz);
  case kMidGain:
    return engine.SetBandGain(EqBand::Mid, value * kStageShare);
  case kHighShelfFreq:
    return engine.SetBandFrequency(EqBand::HighShelf, value * kHzPerKHz);
  case kHighShelfGain:
    return engine.SetBandGain(EqBand::HighShelf, value * kStageShare);
  case kHighPassFreq:
    return engine.SetHighPass(value);
  case kPhase:
    return engine.SetPhase(on);
  case kBypass:
    return engine.SetBypass(on);
  case kLowShelfBypass:
    return engine.SetBandBypass(EqBand::LowShelf, on);
  case kMidBypass:
    return engine.SetBandBypass(EqBand::Mid, on);
  case kHighShelfBypass:
    return engine.SetBandBypass(EqBand::HighShelf, on);
  case kHighPassBypass:
    return engine.SetBandBypass(EqBand::HighPass, on);
  case kOutput:
    return engine.SetOutput(value);
  case kSoftTran:
    return engine.SetSoftTran(value);
  default:
    return;
  }
}
