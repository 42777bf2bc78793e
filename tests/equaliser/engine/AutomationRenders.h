#pragma once

// Renders of the engine with its parameters automated the way a host does it: a lane gives
// each parameter's value at the start of every block, and the value goes to the engine before
// the block. The measures compare a render that moves with the static renders of the values it
// moves between.
#include "AutomationMotion.h"
#include "EngineTestSupport.h"
#include "ToneEnergy.h"
#include "equaliser/engine/EqEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace automation {

using korvel::test::Db;
using korvel::test::LaneValue;
using korvel::test::Motion;

struct Setting {
  int index;
  double value;
};

// One automated parameter on top of fixed settings (the defaults, then `fixed`).
struct Lane {
  int index;
  double a, b;
  Motion motion;
};

struct Render {
  std::vector<double> left, right; // right empty for mono
};

// Drive at -12 dB and Output at +12 dB make the chain unity gain and linear (mix 0) unless a
// case sets them itself.
inline Render Play(double rate, int block, bool stereo, const std::vector<double>& input,
                   const std::vector<Setting>& fixed, const Lane& lane) {
  EqEngine engine(rate);
  SetDefaults(engine);
  for (const Setting& s : fixed)
    Set(engine, s.index, s.value);
  const int n = static_cast<int>(input.size());
  Render out{std::vector<double>(input.size()),
             stereo ? std::vector<double>(input.size()) : std::vector<double>()};
  long blockIndex = 0;
  for (int start = 0; start < n; start += block, ++blockIndex) {
    Set(engine, lane.index, LaneValue(lane.motion, lane.a, lane.b, start / rate, blockIndex));
    const int size = std::min(block, n - start);
    const double* ins[] = {input.data() + start, input.data() + start};
    double* outs[] = {out.left.data() + start, stereo ? out.right.data() + start : nullptr};
    if (stereo)
      engine.ProcessStereo(ins, outs, size);
    else
      engine.ProcessMono(ins, outs, size);
  }
  return out;
}

// A static render comes out the same in any split into blocks (EngineFingerprint holds it to
// that), so it runs in long blocks whatever the moving render's size.
inline Render Still(double rate, bool stereo, const std::vector<double>& input,
                    const std::vector<Setting>& fixed, const Lane& lane, bool atB) {
  Lane still = lane;
  still.motion = atB ? Motion::StillAtB : Motion::StillAtA;
  return Play(rate, 4096, stereo, input, fixed, still);
}

inline double Peak(const Render& r, int from) {
  double peak = 0.0;
  for (const std::vector<double>* c : {&r.left, &r.right})
    for (std::size_t i = static_cast<std::size_t>(from); i < c->size(); ++i)
      peak = std::max(peak, std::fabs((*c)[i]));
  return peak;
}

// The largest difference between neighbouring samples: a click is a step no tone makes.
inline double LargestStep(const Render& r, int from) {
  double step = 0.0;
  for (const std::vector<double>* c : {&r.left, &r.right})
    for (std::size_t i = static_cast<std::size_t>(from) + 1; i < c->size(); ++i)
      step = std::max(step, std::fabs((*c)[i] - (*c)[i - 1]));
  return step;
}

// Energy of the left channel more than 100 Hz away from `toneHz`, over [from, to).
inline double EnergyAwayFrom(const Render& r, double toneHz, double rate, int from, int to) {
  return korvel::test::EnergyAwayFrom(r.left, toneHz, rate, from, to);
}

} // namespace automation
