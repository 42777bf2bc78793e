#include "host/ResponseSweep.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The highest harmonic whose lead the transform must hold without wrapping onto the tail.
constexpr int kDeepestHarmonic = 10;
// The fades, as parts of an octave of the sweep. The start fades in over most of the octave
// below 10 Hz, so each harmonic's response begins gently instead of ringing into its
// neighbour's window; the end is short, just enough to avoid a click at Nyquist.
constexpr double kFadeInOctaves = 0.75;
constexpr double kFadeOutOctaves = 1.0 / 64.0;
// Below the sweep's start the inverse filter is a second-order Butterworth high-pass at this
// corner: causal, so what it does to the linear response stays at positive lags inside the
// linear window, and its known response is divided out again.
constexpr double kCornerHz = 2.0;
// Keeps the division finite at a bin the sweep left empty; far below every in-band bin.
constexpr double kRegularisation = 1e-12;

double RaisedCosine(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double s = std::sin(0.5 * kPi * x);
  return s * s;
}

// Sweep samples: the phase is the integral of startHz * e^(t / framesPerNeper).
std::vector<float> SweepSignal(const ResponseSweep::Settings& settings, double framesPerNeper,
                               std::size_t sweepFrames, std::size_t tailFrames) {
  const double amplitude = std::pow(10.0, settings.levelDb / 20.0);
  const double scale = 2.0 * kPi * settings.startHz / settings.sampleRate * framesPerNeper;
  const double fadeIn = framesPerNeper * std::log(2.0) * kFadeInOctaves;
  const double fadeOut = framesPerNeper * std::log(2.0) * kFadeOutOctaves;
  std::vector<float> signal(sweepFrames + tailFrames, 0.0f);
  for (std::size_t n = 0; n < sweepFrames; ++n) {
    const double t = static_cast<double>(n);
    const double fade =
        RaisedCosine(t / fadeIn) * RaisedCosine((static_cast<double>(sweepFrames) - t) / fadeOut);
    signal[n] =
        static_cast<float>(amplitude * fade * std::sin(scale * std::expm1(t / framesPerNeper)));
  }
  return signal;
}

// The time the sweep takes to grow by a factor e, chosen near octaveSeconds / ln 2 so that
// startHz times it is a whole number: then every harmonic of the sweep is the sweep itself
// shifted in time, phase included, and each harmonic's response is as compact as the linear.
double SynchronisedFramesPerNeper(const ResponseSweep::Settings& settings) {
  const double seconds = settings.octaveSeconds / std::log(2.0);
  const double cycles = std::max(1.0, std::round(settings.startHz * seconds));
  return cycles / settings.startHz * settings.sampleRate;
}

} // namespace

ResponseSweep::ResponseSweep(const Settings& settings)
    : sampleRate(settings.sampleRate), framesPerNeper(SynchronisedFramesPerNeper(settings)),
      tailFrames(static_cast<std::size_t>(std::ceil(settings.tailSeconds * settings.sampleRate))),
      fft(1) {
  const double nyquist = sampleRate / 2.0;
  const auto sweepFrames =
      static_cast<std::size_t>(std::ceil(framesPerNeper * std::log(nyquist / settings.startHz)));
  signal = SweepSignal(settings, framesPerNeper, sweepFrames, tailFrames);
  // Room for the harmonics' leads before lag 0, so they do not wrap onto the linear tail.
  fft = ResponseFft(ResponseFft::SizeFor(
      signal.size() + static_cast<std::size_t>(std::ceil(HarmonicLead(kDeepestHarmonic)))));

  // The high-pass's coefficients: the bilinear transform of s^2 / (s^2 + sqrt(2) s + 1) at the
  // corner.
  const double k = std::tan(kPi * kCornerHz / sampleRate);
  highPassGain = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
  highPassA1 = 2.0 * (k * k - 1.0) * highPassGain;
  highPassA2 = (1.0 - std::sqrt(2.0) * k + k * k) * highPassGain;
}

std::complex<double> ResponseSweep::HighPass(double w) const {
  const std::complex<double> z1 = std::polar(1.0, -w);
  return highPassGain * (1.0 - z1) * (1.0 - z1) / (1.0 + highPassA1 * z1 + highPassA2 * z1 * z1);
}

double ResponseSweep::HarmonicLead(int harmonic) const {
  return framesPerNeper * std::log(static_cast<double>(harmonic));
}

// Both real signals go through one transform as z = sweep + i output; bins k and N - k then
// give X[k] = (Z[k] + conj Z[N-k]) / 2 and Y[k] = (Z[k] - conj Z[N-k]) / 2i, and each pair of
// bins is replaced by the deconvolved spectrum in place.
std::vector<double> ResponseSweep::Deconvolve(const std::vector<float>& output) const {
  const std::size_t size = fft.Size();
  std::vector<std::complex<double>> z(size, 0.0);
  for (std::size_t n = 0; n < signal.size() && n < size; ++n)
    z[n] = {signal[n], n < output.size() ? output[n] : 0.0f};
  fft.Forward(z.data());

  auto sweepAt = [&](std::size_t k) { return 0.5 * (z[k] + std::conj(z[(size - k) % size])); };
  double strongest = 0.0;
  for (std::size_t k = 0; k <= size / 2; ++k)
    strongest = std::max(strongest, std::norm(sweepAt(k)));
  const double floor = kRegularisation * strongest;
  auto deconvolved = [&](std::complex<double> zk, std::complex<double> zMirror, std::size_t k) {
    const std::complex<double> x = 0.5 * (zk + std::conj(zMirror));
    const std::complex<double> y = std::complex<double>(0.0, -0.5) * (zk - std::conj(zMirror));
    const double w = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(size);
    return HighPass(w) * y * std::conj(x) / (std::norm(x) + floor);
  };
  for (std::size_t k = 0; k <= size / 2; ++k) {
    const std::size_t mirror = (size - k) % size;
    const std::complex<double> zk = z[k], zMirror = z[mirror];
    z[k] = deconvolved(zk, zMirror, k);
    if (mirror != k) z[mirror] = deconvolved(zMirror, zk, mirror);
  }
  fft.Inverse(z.data());
  std::vector<double> response(size);
  for (std::size_t n = 0; n < size; ++n)
    response[n] = z[n].real();
  return response;
}
