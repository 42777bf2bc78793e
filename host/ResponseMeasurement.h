#pragma once

#include <functional>
#include <string>
#include <vector>

// One point of a frequency response: magnitude in dB (minus infinity for silence), phase in
// degrees (-180 to 180] with the plug-in's reported latency taken out.
struct ResponsePoint {
  double frequency = 0.0;
  double magnitudeDb = 0.0;
  double phaseDegrees = 0.0;
};

// The levels of harmonics 2, 3, ... at each point's frequency, in dB against the fundamental:
// [harmonic - 2][point]. NaN where the harmonic would lie above the last point measured, where
// it cannot be told from what aliases there.
using HarmonicLevels = std::vector<std::vector<double>>;

// The frequency response of anything that renders mono audio block by block, measured with an
// exponential sine sweep from 5 Hz to the Nyquist frequency and its inverse filter (see
// ResponseSweep). The impulse response is cut by windows into the linear part and one part
// per harmonic; the curve is the linear part's spectrum, so the harmonics a loud sweep drives
// out of a saturating chain show on their own instead of as ripple on the curve.
class ResponseMeasurement {
public:
  // Renders `frames` samples of `input` into `output`; called with consecutive blocks.
  using RenderFunction = std::function<void(const float* input, float* output, int frames)>;

  struct Settings {
    double sampleRate = 48000.0;
    double levelDb = -30.0; // the sweep's peak, dB below full scale
    double latency = 0.0;   // samples, taken out of the phase and the windows' places
    double octaveSeconds = 0.7;
    double tailSeconds = 1.0; // long enough for a 5 Hz high-pass to ring out
    int blockFrames = 512;
    int pointsPerOctave = 24;
    int harmonics = 0; // the highest harmonic measured, 2 to kMaxHarmonic; 0 for none
  };

  static constexpr double kLowestFrequency = 10.0;
  static constexpr int kMaxHarmonic = 9;

  // The frequencies measured: kLowestFrequency times powers of 2^(1/pointsPerOctave) below the
  // Nyquist frequency. Exactly at Nyquist an oversampler's image folds onto the signal itself,
  // so there is no single response to measure; empty when the Nyquist frequency is 10 Hz or less.
  static std::vector<double> Frequencies(double sampleRate, int pointsPerOctave);
  // False with a one-line reason when the settings cannot be measured or the output holds a
  // value that is not finite.
  static bool Measure(const Settings& settings, const RenderFunction& render,
                      std::vector<ResponsePoint>& points, HarmonicLevels& harmonics,
                      std::string& error);
  // The same without harmonics.
  static bool Measure(const Settings& settings, const RenderFunction& render,
                      std::vector<ResponsePoint>& points, std::string& error);
};
