#pragma once

#include "host/ResponseMeasurement.h"

#include <functional>
#include <string>
#include <vector>

// Total harmonic distortion against input level: at each level from `fromDb` to `toDb` in
// steps of 1 dB, a steady sine of a whole number of hertz through a fresh chain, a settling
// time, then one second analysed. The second holds a whole number of the sine's periods, so
// the fundamental and every harmonic fall on their own bins without a window.
class ResponseLevelSweep {
public:
  // A fresh chain for each level, so no state carries over from the level before; false with
  // a one-line reason when there is none.
  using ChainFactory =
      std::function<bool(ResponseMeasurement::RenderFunction& render, std::string& error)>;

  struct Settings {
    double sampleRate = 48000.0; // a whole number of hertz
    double frequency = 1000.0;   // a whole number of hertz below a quarter of the rate
    double fromDb = -40.0;       // the sine's peak, dBFS
    double toDb = 0.0;
    double settleSeconds = 0.5;
    int blockFrames = 512;
  };

  struct Point {
    double levelDb = 0.0;
    double thdDb = 0.0;      // the harmonics up to the Nyquist frequency against the fundamental
    double thdNoiseDb = 0.0; // everything but DC and the fundamental against the fundamental
  };

  static bool Measure(const Settings& settings, const ChainFactory& chain,
                      std::vector<Point>& points, std::string& error);
  // The lowest level at which THD reaches 1 % (-40 dB), interpolated between the steps; NaN
  // when it stays below 1 % throughout.
  static double OnePercentLevel(const std::vector<Point>& points);
  // That level as the plot's legend and the command's summary line say it.
  static std::string OnePercentText(double level);
};
