#pragma once

// How the automation tests move one parameter between two values a and b over a render, as a
// host's lane gives it: the value at time t (seconds) of block number `block`. The engine's
// tests and the bindings' tests play the same motions.
#include <algorithm>
#include <cmath>

namespace korvel::test {

enum class Motion {
  Step,       // a; b from 0.1 s; a again from 0.25 s
  Ramp25ms,   // a; to b over 25 ms from 0.1 s; back over 25 ms from 0.25 s
  Lfo10Hz,    // a + (b - a) (1 - cos(2 pi 10 t)) / 2
  EveryBlock, // a and b on alternate blocks
  Toggle,     // a and b, switched every 0.25 s
  Sweep100ms, // a, to b over 100 ms from 0.2 s, held
  StillAtA,   // the static renders
  StillAtB,
};

inline double LaneValue(Motion m, double a, double b, double t, long block) {
  const auto ramp = [&](double from, double to, double start, double length) {
    return from + (to - from) * std::clamp((t - start) / length, 0.0, 1.0);
  };
  switch (m) {
  case Motion::Step:
    return t >= 0.1 && t < 0.25 ? b : a;
  case Motion::Ramp25ms:
    return t < 0.25 ? ramp(a, b, 0.1, 0.025) : ramp(b, a, 0.25, 0.025);
  case Motion::Lfo10Hz:
    return a + (b - a) * 0.5 * (1.0 - std::cos(2.0 * M_PI * 10.0 * t));
  case Motion::EveryBlock:
    return block % 2 ? b : a;
  case Motion::Toggle:
    return static_cast<long>(t / 0.25) % 2 ? b : a;
  case Motion::Sweep100ms:
    return ramp(a, b, 0.2, 0.1);
  case Motion::StillAtA:
    return a;
  case Motion::StillAtB:
    break;
  }
  return b;
}

inline const char* MotionName(Motion m) {
  static const char* const kNames[] = {"step",   "25 ms ramp", "10 Hz LFO", "every block",
                                       "toggle", "sweep",      "a",         "b"};
  return kNames[static_cast<int>(m)];
}

inline double Db(double ratio) {
  return 20.0 * std::log10(ratio);
}

} // namespace korvel::test
