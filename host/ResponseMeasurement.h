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

// The frequency response of anything that renders mono audio block by block, measured with a
// logarithmic sine sweep from 5 Hz to the Nyquist frequency followed by silence for the tail.
// The response at each frequency is the ratio of the output's and the input's spectra there,
// which is exact for a linear chain however the sweep's own spectrum ripples; the harmonics a
// loud sweep drives out of the saturation branch add to it as a ripple of their own.
class ResponseMeasurement {
public:
  // Renders `frames` samples of `input` into `output`; called with consecutive blocks.
  using RenderFunction = std::function<void(const float* input, float* output, int frames)>;

  struct Settings {
    double sampleRate = 48000.0;
    double levelDb = -30.0; // the sweep's peak, dB below full scale
    double latency = 0.0;   // samples, taken out of the phase
    double sweepSeconds = 2.0;
    double tailSeconds = 1.0; // long enough for a 5 Hz high-pass to ring out
    int blockFrames = 512;
    int pointsPerOctave = 24;
  };

  static constexpr double kLowestFrequency = 10.0;

  // The frequencies measured: kLowestFrequency times powers of 2^(1/pointsPerOctave) below the
  // Nyquist frequency, and the Nyquist frequency itself; empty when it is below 10 Hz.
  static std::vector<double> Frequencies(double sampleRate, int pointsPerOctave);
  // False with a one-line reason when the settings cannot be measured or the output holds a
  // value that is not finite.
  static bool Measure(const Settings& settings, const RenderFunction& render,
                      std::vector<ResponsePoint>& points, std::string& error);
};
