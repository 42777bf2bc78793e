#include "host/ResponseMeasurement.h"

#include "host/ResponseSweep.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stretch of the impulse response, lags firstLag onwards, already multiplied by its window.
struct Segment {
  long firstLag = 0;
  std::vector<double> values;
};

double RaisedCosine(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double s = std::sin(0.5 * kPi * x);
  return s * s;
}

// The window from `from` to `to` (lags), each edge a cross-fade of its own width centred on
// the edge, so neighbouring windows add up to one.
Segment Cut(const std::vector<double>& response, double from, double fromWidth, double to,
            double toWidth) {
  fromWidth = std::max(fromWidth, 1.0);
  toWidth = std::max(toWidth, 1.0);
  Segment segment;
  segment.firstLag = static_cast<long>(std::floor(from - fromWidth / 2));
  const long last = static_cast<long>(std::ceil(to + toWidth / 2));
  const long size = static_cast<long>(response.size());
  segment.values.reserve(static_cast<std::size_t>(std::max(0L, last - segment.firstLag + 1)));
  for (long lag = segment.firstLag; lag <= last; ++lag) {
    const double t = static_cast<double>(lag);
    const double w =
        RaisedCosine((t - from) / fromWidth + 0.5) * (1.0 - RaisedCosine((t - to) / toWidth + 0.5));
    segment.values.push_back(w * response[static_cast<std::size_t>(((lag % size) + size) % size)]);
  }
  return segment;
}

// The segment's spectrum at angular frequency w (radians per sample). The rotating phasor is
// set again from its exact value every few thousand samples, so its rounding never builds up.
std::complex<double> Spectrum(const Segment& segment, double w) {
  constexpr std::size_t kAnchor = 4096;
  const std::complex<double> step = std::polar(1.0, -w);
  std::complex<double> sum = 0.0, phasor;
  for (std::size_t n = 0; n < segment.values.size(); ++n) {
    if (n % kAnchor == 0)
      phasor = std::polar(1.0, -w * static_cast<double>(segment.firstLag + static_cast<long>(n)));
    sum += segment.values[n] * phasor;
    phasor *= step;
  }
  return sum;
}

double Db(double magnitude) {
  return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -std::numeric_limits<double>::infinity();
}

// The linear part and harmonics 2..highest cut from the impulse response. Each part starts
// halfway between its own place and the next harmonic's, so the gentle start of a harmonic's
// response (it begins where the sweep faded in) stays out of its neighbour's window; the
// linear part holds the tail of the render.
std::vector<Segment> Parts(const ResponseSweep& sweep, const std::vector<double>& response,
                           double latency, int highest) {
  auto lead = [&](int k) { return sweep.HarmonicLead(k); };
  auto start = [&](int k) { return -lead(k) - 0.5 * (lead(k + 1) - lead(k)) + latency; };
  auto width = [&](int k) { return 0.2 * (lead(k + 1) - lead(k)); };
  const double linearStart = -0.5 * lead(2) + latency, linearWidth = 0.25 * lead(2);
  const double tail = static_cast<double>(sweep.TailFrames());
  std::vector<Segment> parts;
  parts.push_back(Cut(response, linearStart, linearWidth, tail, 0.25 * tail));
  for (int k = 2; k <= highest; ++k) {
    const double to = k == 2 ? linearStart : start(k - 1);
    const double toWidth = k == 2 ? linearWidth : width(k - 1);
    parts.push_back(Cut(response, start(k), width(k), to, toWidth));
  }
  return parts;
}

} // namespace

std::vector<double> ResponseMeasurement::Frequencies(double sampleRate, int pointsPerOctave) {
  std::vector<double> frequencies;
  const double nyquist = sampleRate / 2.0;
  if (!(nyquist > kLowestFrequency) || pointsPerOctave < 1) return frequencies;
  for (int k = 0;; ++k) {
    const double f = kLowestFrequency * std::exp2(static_cast<double>(k) / pointsPerOctave);
    if (f >= nyquist * (1.0 - 1e-9)) break;
    frequencies.push_back(f);
  }
  return frequencies;
}

bool ResponseMeasurement::Measure(const Settings& settings, const RenderFunction& render,
                                  std::vector<ResponsePoint>& points, std::string& error) {
  HarmonicLevels harmonics;
  Settings linear = settings;
  linear.harmonics = 0;
  return Measure(linear, render, points, harmonics, error);
}

bool ResponseMeasurement::Measure(const Settings& settings, const RenderFunction& render,
                                  std::vector<ResponsePoint>& points, HarmonicLevels& harmonics,
                                  std::string& error) {
  const std::vector<double> frequencies =
      Frequencies(settings.sampleRate, settings.pointsPerOctave);
  if (frequencies.empty()) {
    error = "there are no frequencies between 10 Hz and the Nyquist frequency";
    return false;
  }
  if (settings.harmonics != 0 && (settings.harmonics < 2 || settings.harmonics > kMaxHarmonic)) {
    error = "harmonics 2 to 9 can be measured";
    return false;
  }
  ResponseSweep::Settings sweepSettings;
  sweepSettings.sampleRate = settings.sampleRate;
  sweepSettings.levelDb = settings.levelDb;
  sweepSettings.octaveSeconds = settings.octaveSeconds;
  sweepSettings.tailSeconds = settings.tailSeconds;
  const ResponseSweep sweep(sweepSettings);
  const std::vector<float>& input = sweep.Signal();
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

  const std::vector<Segment> parts =
      Parts(sweep, sweep.Deconvolve(output), settings.latency, settings.harmonics);
  const double radiansPerHz = 2.0 * kPi / settings.sampleRate;
  points.clear();
  harmonics.assign(parts.size() - 1, {});
  for (const double f : frequencies) {
    const double w = radiansPerHz * f;
    // The latency is a pure delay, e^(-i w latency); multiplying by its inverse removes it.
    const std::complex<double> response =
        Spectrum(parts[0], w) / sweep.HighPass(w) * std::polar(1.0, w * settings.latency);
    const double magnitudeDb = Db(std::abs(response));
    points.push_back({f, magnitudeDb, std::arg(response) * 180.0 / kPi});
    for (std::size_t k = 2; k <= parts.size(); ++k) {
      const double hz = f * static_cast<double>(k);
      harmonics[k - 2].push_back(hz <= frequencies.back() * (1.0 + 1e-9)
                                     ? Db(std::abs(Spectrum(parts[k - 1], radiansPerHz * hz) /
                                                   sweep.HighPass(radiansPerHz * hz))) -
                                           magnitudeDb
                                     : std::numeric_limits<double>::quiet_NaN());
    }
  }
  return true;
}
