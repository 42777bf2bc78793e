/*
 * Renders a steady sine per level through a chain from the caller's factory and turns the last
 * second of each output into a distortion point. Measure checks the settings and walks the levels;
 * MeasureLevel builds the sine, renders it in blocks and compares the harmonics and the residual
 * with the fundamental that Bin finds. OnePercentLevel then reads the finished points in rising
 * order, and OnePercentText words its result.
 */
#include "host/ResponseLevelSweep.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOnePercentDb = -40.0;
constexpr double kFadeInSeconds = 0.02;

// Peak amplitude and phase of bin `cycles` of one second (whole periods) of `y`.
std::complex<double> Bin(const float* y, std::size_t frames, double cycles) {
  // Repeated multiplication lets rounding grow, so the phasor is computed afresh from its angle
  // every 4096 samples, the first included.
  constexpr std::size_t kAnchor = 4096;
  const double w = 2.0 * kPi * cycles / static_cast<double>(frames);
  const std::complex<double> step = std::polar(1.0, -w);
  std::complex<double> sum = 0.0, phasor;
  for (std::size_t n = 0; n < frames; ++n) {
    if (n % kAnchor == 0) phasor = std::polar(1.0, -w * static_cast<double>(n));
    sum += static_cast<double>(y[n]) * phasor;
    phasor *= step;
  }
  // Over whole periods a sine of peak A sums to a magnitude of A * frames / 2, so the factor 2 /
  // frames gives back A.
  return 2.0 * sum / static_cast<double>(frames);
}

// Zero and NaN both fail the comparison, so a silent output, where the ratio is 0/0, yields minus
// infinity.
double Db(double ratio) {
  return ratio > 0.0 ? 20.0 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

bool MeasureLevel(const ResponseLevelSweep::Settings& settings,
                  const ResponseMeasurement::RenderFunction& render, double levelDb,
                  ResponseLevelSweep::Point& point, std::string& error) {
  const double rate = settings.sampleRate;
  const auto settle = static_cast<std::size_t>(std::ceil(settings.settleSeconds * rate));
  // One second is exactly rate samples, which puts the bins 1 Hz apart; Measure has already
  // refused a fractional rate.
  const auto analysed = static_cast<std::size_t>(rate);
  const double amplitude = std::pow(10.0, levelDb / 20.0);
  const double w = 2.0 * kPi * settings.frequency / rate;
  std::vector<float> input(settle + analysed), output(input.size(), 0.0f);
  for (std::size_t n = 0; n < input.size(); ++n) {
    const double t = static_cast<double>(n) / rate;
    // The fade is squared below, so the amplitude climbs smoothly over the first 20 ms instead of
    // starting with a jolt.
    const double fade = t < kFadeInSeconds ? std::sin(0.5 * kPi * t / kFadeInSeconds) : 1.0;
    // The phase from n modulo the period keeps every period's samples identical.
    const double phase = w * static_cast<double>(n % static_cast<std::size_t>(rate));
    input[n] = static_cast<float>(amplitude * fade * fade * std::sin(phase));
  }
  const int block = std::max(1, settings.blockFrames);
  for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block)) {
    const int frames = static_cast<int>(std::min<std::size_t>(block, input.size() - start));
    render(input.data() + start, output.data() + start, frames);
  }
  const float* y = output.data() + settle;
  if (!std::all_of(y, y + analysed, [](float v) { return std::isfinite(v); })) {
    error = "the output is not finite";
    return false;
  }

  const std::complex<double> fundamental = Bin(y, analysed, settings.frequency);
  double harmonics = 0.0;
  // Strictly below Nyquist: 1000 Hz at a rate of 48000 sums 2000 to 23000 Hz, 22 harmonics, as
  // squared peaks.
  for (double hz = 2.0 * settings.frequency; hz < rate / 2.0; hz += settings.frequency)
    harmonics += std::norm(Bin(y, analysed, hz));
  // What is left once DC and the fundamental are taken out, sample by sample.
  double dc = 0.0;
  for (std::size_t n = 0; n < analysed; ++n)
    dc += y[n];
  dc /= static_cast<double>(analysed);
  double residual = 0.0;
  for (std::size_t n = 0; n < analysed; ++n) {
    const double fit = dc + std::real(fundamental * std::polar(1.0, w * static_cast<double>(n)));
    residual += (y[n] - fit) * (y[n] - fit);
  }
  // Peak amplitudes: the residual's power is half its squared peak-equivalent.
  const double peak = std::abs(fundamental);
  point.levelDb = levelDb;
  point.thdDb = Db(std::sqrt(harmonics) / peak);
  point.thdNoiseDb = Db(std::sqrt(2.0 * residual / static_cast<double>(analysed)) / peak);
  return true;
}

} // namespace

bool ResponseLevelSweep::Measure(const Settings& settings, const ChainFactory& chain,
                                 std::vector<Point>& points, std::string& error) {
  const double rate = settings.sampleRate;
  // The negated comparisons make NaN fail too. The last one keeps at least the second harmonic
  // below Nyquist.
  if (!(rate > 0.0) || rate != std::floor(rate) ||
      settings.frequency != std::floor(settings.frequency) || !(settings.frequency >= 1.0) ||
      !(2.0 * settings.frequency < rate / 2.0)) {
    error = "the sine must be a whole number of hertz below a quarter of the rate";
    return false;
  }
  if (!(settings.fromDb <= settings.toDb)) {
    error = "the levels must rise";
    return false;
  }
  points.clear();
  // Each level comes from the step index, so rounding does not add up; -40 to 0 gives 41 points.
  for (int step = 0;; ++step) {
    const double level = settings.fromDb + step;
    if (level > settings.toDb + 1e-9) break;
    ResponseMeasurement::RenderFunction render;
    if (!chain(render, error)) return false;
    Point point;
    if (!MeasureLevel(settings, render, level, point, error)) return false;
    points.push_back(point);
  }
  return true;
}

double ResponseLevelSweep::OnePercentLevel(const std::vector<Point>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!(points[i].thdDb >= kOnePercentDb)) continue;
    if (i == 0) return points[0].levelDb;
    const Point& a = points[i - 1];
    const Point& b = points[i];
    // From silence there is nothing to interpolate from: the step that reaches it is the answer.
    if (!std::isfinite(a.thdDb) || !std::isfinite(b.thdDb)) return b.levelDb;
    // THD of -44 dB at level -10 and -36 dB at level -9 gives -10 + 1 * 4 / 8 = -9.5. The divisor
    // is above zero, since a lies below the threshold and b does not.
    return a.levelDb + (b.levelDb - a.levelDb) * (kOnePercentDb - a.thdDb) / (b.thdDb - a.thdDb);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

std::string ResponseLevelSweep::OnePercentText(double level) {
  if (!std::isfinite(level)) return "THD stays below 1 %";
  char text[64];
  std::snprintf(text, sizeof text, "THD reaches 1 %% at %.1f dBFS", level);
  return text;
}
