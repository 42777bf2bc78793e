#pragma once

#include "host/ResponseFft.h"

#include <complex>
#include <cstddef>
#include <vector>

// An exponential (logarithmic) sine sweep and its inverse filter. Deconvolving a chain's answer
// with it gives an impulse response in which the linear response sits at lag 0 and each
// harmonic k arrives earlier by HarmonicLead(k): the k-th harmonic of the sweep is the sweep
// itself shifted by that time, so the parts can be cut apart by windows in time.
//
// The inverse filter divides by the sweep's own spectrum, so for a linear chain the response
// is exact wherever the sweep has energy; a gentle high-pass (HighPass) keeps it from lifting
// what lies far below the sweep's start, such as the DC an even harmonic brings.
class ResponseSweep {
public:
  struct Settings {
    double sampleRate = 48000.0;
    double levelDb = -30.0;     // the sweep's peak, dB below full scale
    double startHz = 5.0;       // the sweep runs from here to the Nyquist frequency
    double octaveSeconds = 0.7; // about the lead of the second harmonic's response
    double tailSeconds = 1.0;   // silence after the sweep, for the chain to ring out
  };

  explicit ResponseSweep(const Settings& settings);

  // The sweep followed by the silence of the tail, as the chain is to receive it.
  const std::vector<float>& Signal() const { return signal; }
  // How many samples harmonic k's impulse response leads the linear one (k >= 1).
  double HarmonicLead(int harmonic) const;
  // The frames after the sweep's end that belong to the linear response's tail.
  std::size_t TailFrames() const { return tailFrames; }
  // The impulse response of `output`, the chain's answer to Signal() (as long as it): Size()
  // values, index n holding lag n and the negative lags wrapped around to the end.
  std::vector<double> Deconvolve(const std::vector<float>& output) const;
  std::size_t Size() const { return fft.Size(); }
  // The high-pass the deconvolved response carries, at w radians per sample; divide it out.
  std::complex<double> HighPass(double w) const;

private:
  double sampleRate;
  double framesPerNeper; // the sweep's frequency grows by e every framesPerNeper samples
  std::size_t tailFrames;
  std::vector<float> signal;
  ResponseFft fft;
  double highPassGain = 1.0, highPassA1 = 0.0, highPassA2 = 0.0;
};
