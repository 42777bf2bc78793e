#pragma once

#include "equaliser/engine/BandFilters.h"
#include "equaliser/engine/EqBand.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/LinearRamp.h"

#include <array>

// The band filters' settings as the audio thread runs them: each filter's frequency follows its
// target in the log domain and its gain in dB over kSmoothingSeconds, and a band switched in or
// out crossfades over kFadeSeconds (equal gain: the filtered and the dry signal's shares sum to
// 1), all counted in samples of the stage's rate, so the times are the same at every rate and
// block size. A filter whose ramps have ended runs the very coefficients its setter designed,
// as if it had never moved. A jump (the first block, a new rate, an explicit request) puts every
// ramp on its target at once. Only the audio thread uses it; it allocates nothing.
class BandSmoothing {
public:
  static constexpr double kSmoothingSeconds = 0.020;
  static constexpr double kFadeSeconds = 0.005;

  // What the filters run for the next samples. A wholly bypassed band is not run: its state
  // stands still and its input passes.
  struct Coefficients {
    ShelfCoefficients lowShelf, highShelf;
    SecondOrderCoefficients peak, highPass;
    EqStage::Bypass bypassed;
  };

  // The next update puts every ramp on its target.
  void RequestJump() { jumpPending = true; }
  // Reads the stage's targets (coefficient sets and bypass flags) and moves every ramp `samples`
  // samples of the stage's rate along. Returns whether Current changed; while nothing moves and
  // no target changes, that costs a look at the filters' versions.
  bool Update(const EqStage& stage, int samples) {
    if (!jumpPending && !moving && Unchanged(stage)) return false;
    Recompute(stage, samples);
    return true;
  }
  // The coefficients for the samples that follow the last update.
  const Coefficients& Current() const { return current; }
  // No ramp or fade under way.
  bool Settled() const { return !moving; }
  // A band's crossfade under way.
  bool Fading() const { return fading; }

private:
  struct Track {
    LinearRamp logFrequency, gainDb, wet;
    double frequency = 0.0;  // the target, exactly as the setter clamped it
    double gainLinear = 1.0; // the target gain's, computed once per target
    double rate = 0.0;
    int rampLength = 0, fadeLength = 0;
    unsigned version = 1; // odd: never a settled filter's
    bool bypass = false;
    bool Moving() const { return logFrequency.Moving() || gainDb.Moving() || wet.Moving(); }
  };
  bool Unchanged(const EqStage& stage) const {
    const EqStage::Bypass b = stage.LoadBypass();
    return stage.LowShelf().Version() == tracks[0].version &&
           stage.Peak().Version() == tracks[1].version &&
           stage.HighShelf().Version() == tracks[2].version &&
           stage.HighPass().Version() == tracks[3].version && b.lowShelf == tracks[0].bypass &&
           b.peak == tracks[1].bypass && b.highShelf == tracks[2].bypass &&
           b.highPass == tracks[3].bypass;
  }
  void Recompute(const EqStage& stage, int samples);
  template <typename Filter, typename C>
  bool Follow(Track& track, const Filter& filter, bool bypass, int samples, C& out);

  std::array<Track, kEqBandCount> tracks{};
  Coefficients current{};
  bool jumpPending = true;
  bool moving = false;
  bool fading = false;
};
