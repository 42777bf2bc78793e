/*
 * Turns the stage's target settings into the coefficients the filters run next. Recompute passes
 * each of the four bands with its own track through Follow, which picks up a new target, advances
 * the ramps and writes that band's coefficients in place. It then sums up the tracks' motion in
 * flags that let Update skip the work while nothing changes.
 */
#include "equaliser/engine/BandSmoothing.h"

#include <cmath>

// Returns whether the band is wholly bypassed.
template <typename Filter, typename C>
bool BandSmoothing::Follow(Track& t, const Filter& filter, bool bypass, int samples, C& out) {
  // A band at rest whose target has not changed keeps what it runs.
  const unsigned version = filter.Version();
  // Returning here leaves out untouched, so it must still hold what the previous call wrote.
  if (!jumpPending && !t.Moving() && version == t.version && bypass == t.bypass)
    return !t.wet.Moving() && t.wet.Value() == 0.0;
  t.version = version; // read before the load: a store in between shows at the next look
  t.bypass = bypass;
  const auto set = filter.Load();
  const BandSetting& target = set.setting;
  const double wet = bypass ? 0.0 : 1.0;
  if (jumpPending || target.rate != t.rate) {
    t.rate = target.rate;
    // At 48000 Hz this gives 960 samples, and the fade below 240.
    t.rampLength = static_cast<int>(std::lround(kSmoothingSeconds * target.rate));
    t.fadeLength = static_cast<int>(std::lround(kFadeSeconds * target.rate));
    t.frequency = target.frequency;
    t.logFrequency.Jump(std::log(target.frequency));
    t.gainDb.Jump(target.gainDb);
    t.gainLinear = BandFilter::LinearGainFor(target.gainDb);
    t.wet.Jump(wet);
  } else {
    if (target.frequency != t.frequency) {
      t.frequency = target.frequency;
      t.logFrequency.Follow(std::log(target.frequency), t.rampLength);
    }
    if (target.gainDb != t.gainDb.Target()) {
      t.gainLinear = BandFilter::LinearGainFor(target.gainDb);
      t.gainDb.Follow(target.gainDb, t.rampLength);
    }
    t.wet.Follow(wet, t.fadeLength);
    t.logFrequency.Advance(samples);
    t.gainDb.Advance(samples);
    t.wet.Advance(samples);
  }
  if (!t.logFrequency.Moving() && !t.gainDb.Moving()) {
    out = set.coefficients;
  } else {
    // A finished frequency ramp uses the stored target, since exp(log(f)) may round differently
    // while the gain still moves.
    const double hz = t.logFrequency.Moving() ? std::exp(t.logFrequency.Value()) : t.frequency;
    const double gain =
        t.gainDb.Moving() ? BandFilter::LinearGainFor(t.gainDb.Value()) : t.gainLinear;
    out = Filter::Design(BandFilter::OmegaFor(hz, t.rate), gain);
  }
  if (t.wet.Moving()) out = Crossfaded(out, t.wet.Value());
  // A band being switched out still counts as running until its fade has reached 0.
  return !t.wet.Moving() && t.wet.Value() == 0.0;
}

void BandSmoothing::Recompute(const EqStage& stage, int samples) {
  const EqStage::Bypass b = stage.LoadBypass();
  Coefficients& c = current;
  // The track indices must match those Unchanged compares.
  c.bypassed.lowShelf = Follow(tracks[0], stage.LowShelf(), b.lowShelf, samples, c.lowShelf);
  c.bypassed.peak = Follow(tracks[1], stage.Peak(), b.peak, samples, c.peak);
  c.bypassed.highShelf = Follow(tracks[2], stage.HighShelf(), b.highShelf, samples, c.highShelf);
  c.bypassed.highPass = Follow(tracks[3], stage.HighPass(), b.highPass, samples, c.highPass);
  // Cleared only after all four calls, as each reads it; earlier, later bands would ramp instead
  // of jumping.
  jumpPending = false;
  moving = false;
  fading = false;
  for (const Track& t : tracks) {
    moving = moving || t.Moving();
    fading = fading || t.wet.Moving();
  }
}
