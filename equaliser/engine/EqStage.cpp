/*
 * Hands each band's settings to its own filter and runs the four in series over one buffer,
 * leaving out those whose flag SetBandBypass has set.
 */
#include "equaliser/engine/EqStage.h"

EqStage::EqStage(double rate)
    : lowShelf(rate), peak(rate), highShelf(rate), highPass(rate), sampleRate(rate) {}

BandFilter& EqStage::Filter(EqBand band) {
  switch (band) {
  case EqBand::LowShelf:
    return lowShelf;
  case EqBand::Mid:
    return peak;
  case EqBand::HighShelf:
    return highShelf;
  case EqBand::HighPass:
    break;
  }
  return highPass;
}

void EqStage::SetBandFrequency(EqBand band, double hz) {
  Filter(band).SetFrequency(hz);
}

void EqStage::SetBandGain(EqBand band, double db) {
  // Without this test the lookup would pass the gain on to the high-pass.
  if (band != EqBand::HighPass) Filter(band).SetGainDb(db);
}

void EqStage::SetBandBypass(EqBand band, bool on) {
  bypassed[static_cast<std::size_t>(band)].store(on);
}

void EqStage::SetSampleRate(double rate) {
  sampleRate = rate;
  lowShelf.SetSampleRate(rate);
  peak.SetSampleRate(rate);
  highShelf.SetSampleRate(rate);
  highPass.SetSampleRate(rate);
}

void EqStage::Process(double* buffer, int count) {
  // One reading serves the whole buffer, so a switch flipped meanwhile waits for the next call.
  const Bypass bypass = LoadBypass();
  if (!bypass.lowShelf) lowShelf.Process(buffer, count);
  if (!bypass.peak) peak.Process(buffer, count);
  if (!bypass.highShelf) highShelf.Process(buffer, count);
  if (!bypass.highPass) highPass.Process(buffer, count);
}

std::array<double, 6> EqStage::SignalState() const {
  // LoadBands picks these by index, 0 to 5, so the order must match its lanes.
  return {lowShelf.State().s,  peak.State().s1,     peak.State().s2,
          highShelf.State().s, highPass.State().s1, highPass.State().s2};
}
