#pragma once

// Renders of the engine with its parameters automated the way a host does it: a lane gives
// each parameter's value at the start of every block, and the value goes to the engine before
// the block. The measures compare a render that moves with the static renders of the values it
// moves between.
#include "AutomationMotion.h"
#include "EngineTestSupport.h"
#include "equaliser/engine/EqEngine.h"

#include <algorithm>
#include <cmath>
#include <complex>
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

inline void Fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * wk;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
      }
    }
  }
}

// Energy of the left channel more than 100 Hz away from `toneHz`, through a Hann window of the
// largest power of two of samples that fits in [from, to).
inline double EnergyAwayFrom(const Render& r, double toneHz, double rate, int from, int to) {
  std::size_t n = 1;
  while (2 * n <= static_cast<std::size_t>(to - from))
    n *= 2;
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = r.left[static_cast<std::size_t>(from) + i] *
           (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
  Fft(x);
  double energy = 0.0;
  for (std::size_t k = 1; k < n / 2; ++k) {
    const double hz = rate * static_cast<double>(k) / static_cast<double>(n);
    if (std::fabs(hz - toneHz) > 100.0) energy += std::norm(x[k]);
  }
  return energy;
}

} // namespace automation
