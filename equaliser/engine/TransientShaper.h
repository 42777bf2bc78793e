#pragma once

#include <atomic>

// "Soft Tran": compares a fast (1250/s), a medium (30/s) and a slow (3/s)
// envelope of the signal and turns the comparison into a gain that lowers the
// signal while it rises faster than the medium envelope and raises a tail that
// decays slower than it. amount blends between dry (0) and processed (1).
class TransientShaper {
public:
  struct Envelopes {
    double medium, fast, slow, gain;
  };
  struct Settings {
    double fastExponent, slowExponent, mediumCoef, fastCoef, slowCoef;
  };

  TransientShaper(double fastShape, double slowShape, double rate);

  // Sets the exponents and coefficients; envelopes and gain
  // are kept.
  // [any thread]
  void Configure(double fastShape, double slowShape, double rate);
  // In place; settings are read once per call.
  // [audio thread]
  void ProcessMono(double* buffer, int count, double amount);
  // Detects on max(|left|, |right|) and applies one gain to both.
  // [audio thread]
  void ProcessStereo(double* left, double* right, int count, double amount);

  // [audio thread]
  Settings LoadSettings() const;
  const Envelopes& State() const { return state; }
  Envelopes& MutableState() { return state; }

  // One detector step: updates the envelopes and the gain from d >= 0.
  static void Detect(double d, const Settings& s, Envelopes& e);

private:
  std::atomic<double> fastExponent{0.0}, slowExponent{0.0};
  std::atomic<double> mediumCoef{0.0}, fastCoef{0.0}, slowCoef{0.0};
  Envelopes state{0.0, 0.0, 0.0, 0.0};
};
