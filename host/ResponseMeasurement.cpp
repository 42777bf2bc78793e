#include "host/ResponseMeasurement.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace {

constexpr double kSweepStart = 5.0; // below the lowest point, so it lies inside the sweep
constexpr double kPi = 3.14159265358979323846;

// The spectra of x and y at angular frequency w (radians per sample). The rotating phasor is
// set again from its exact value every few thousand samples, so its rounding never builds up.
void Spectra(const std::vector<float>& x, const std::vector<float>& y, double w,
             std::complex<double>& sx, std::complex<double>& sy) {
  constexpr std::size_t kAnchor = 4096;
  const std::complex<double> step = std::polar(1.0, -w);
  sx = sy = 0.0;
  std::complex<double> phasor;
  for (std::size_t n = 0; n < x.size(); ++n) {
    if (n % kAnchor == 0) phasor = std::polar(1.0, -w * static_cast<double>(n));
    sx += static_cast<double>(x[n]) * phasor;
    sy += static_cast<double>(y[n]) * phasor;
    phasor *= step;
  }
}

// The sweep as the render function receives it, followed by the silence of the tail.
std::vector<float> Sweep(const ResponseMeasurement::Settings& settings) {
  const double rate = settings.sampleRate;
  const auto sweepFrames = static_cast<std::size_t>(std::ceil(settings.sweepSeconds * rate));
  const auto tailFrames = static_cast<std::size_t>(std::ceil(settings.tailSeconds * rate));
  const double amplitude = std::pow(10.0, settings.levelDb / 20.0);
  const double logRatio = std::log(rate / 2.0 / kSweepStart); // of the end and start frequencies
  const double seconds = static_cast<double>(sweepFrames) / rate;
  // Instantaneous frequency kSweepStart * e^(t * logRatio / seconds): the phase is its integral.
  const double scale = 2.0 * kPi * kSweepStart * seconds / logRatio;
  std::vector<float> sweep(sweepFrames + tailFrames, 0.0f);
  for (std::size_t n = 0; n < sweepFrames; ++n) {
    const double t = static_cast<double>(n) / rate;
    sweep[n] = static_cast<float>(amplitude * std::sin(scale * std::expm1(t * logRatio / seconds)));
  }
  return sweep;
}

} // namespace

std::vector<double> ResponseMeasurement::Frequencies(double sampleRate, int pointsPerOctave) {
  std::vector<double> frequencies;
  const double nyquist = sampleRate / 2.0;
  if (!(nyquist >= kLowestFrequency) || pointsPerOctave < 1) return frequencies;
  for (int k = 0;; ++k) {
    const double f = kLowestFrequency * std::exp2(static_cast<double>(k) / pointsPerOctave);
    if (f >= nyquist * (1.0 - 1e-9)) break;
    frequencies.push_back(f);
  }
  frequencies.push_back(nyquist);
  return frequencies;
}

bool ResponseMeasurement::Measure(const Settings& settings, const RenderFunction& render,
                                  std::vector<ResponsePoint>& points, std::string& error) {
  const std::vector<double> frequencies =
      Frequencies(settings.sampleRate, settings.pointsPerOctave);
  if (frequencies.empty() || settings.sampleRate / 2.0 <= kSweepStart) {
    error = "there are no frequencies between 10 Hz and the Nyquist frequency";
    return false;
  }
  const std::vector<float> input = Sweep(settings);
  std::vector<float> output(input.size(), 0.0f);
  const int block = std::max(1, settings.blockFrames);
  for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block)) {
    const int frames = static_cast<int>(std::min<std::size_t>(block, input.size() - start));
    render(input.data() + start, output.data() + start, frames);
  }
  if (!std::all_of(output.begin(), output.end(), [](float v) { return std::isfinite(v); })) {
    error = "the output is not finite, so the chain cannot run at this rate";
    return false;
  }

  points.clear();
  for (const double f : frequencies) {
    const double w = 2.0 * kPi * f / settings.sampleRate;
    std::complex<double> sx, sy;
    Spectra(input, output, w, sx, sy);
    // The latency is a pure delay, e^(-i w latency); multiplying by its inverse removes it.
    const std::complex<double> response = sy / sx * std::polar(1.0, w * settings.latency);
    const double magnitude = std::abs(response);
    points.push_back(
        {f,
         magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -std::numeric_limits<double>::infinity(),
         std::arg(response) * 180.0 / kPi});
  }
  return true;
}
