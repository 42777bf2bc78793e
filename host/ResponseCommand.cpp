/*
 * Measures the plug-in's frequency response and draws it as a picture, with an optional second
 * curve for comparison and an optional CSV file. After the arguments and the sample rate are
 * checked, the output files are opened and the module is loaded. MeasureCurve runs once for the
 * main curve and, with --compare, once more on a new instance with the extra settings. The
 * normalized values kept from the first run are the reference for describing what the second one
 * changed. Both curves then go to the plot and the CSV text, and the picture is committed last.
 */
#include "equaliser/engine/EqEngine.h"
#include "host/Commands.h"
#include "host/PendingFile.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/ResponseMeasurement.h"
#include "host/ResponsePlot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace HostCommands {
namespace {

struct ResponseOptions {
  std::string picture;
  std::string csv;
  // It is a double for the calculations, but the parser accepts only whole numbers, so printing it
  // with "%.0f" loses nothing.
  double rate = 48000.0;
  double levelDb = -30.0;
  StartingValues starting;
  std::vector<std::string> compare; // empty: no second curve
};

// The sweep and the output are held in memory: three seconds at 768 kHz are 2.3 million samples.
constexpr double kMaxRate = 768000.0;
constexpr double kLowestLevelDb = -120.0;

// Accepts the text only if strtod uses all of it and the result is finite, so "48k", "nan" and
// "1e999" are refused. The output is written even when the result is false, so a caller must not
// use it then.
bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(out);
}

// 0 when parsed, otherwise the exit status of the usage error already printed.
int ParseResponseOptions(const Arguments& args, ResponseOptions& options) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) { return TakeOptionValue(args, i, out); };
    std::string text;
    if (int status = kOk; ParseStartingOption(args, i, options.starting, status)) {
      if (status != kOk) return status;
    } else if (arg == "--compare") {
      if (!value(text) || !IsSetting(text))
        return UsageError("--compare takes NAME=VALUE..., not \"" + text + "\"");
      // Values are appended to one list, so repeating --compare extends the same second curve
      // instead of adding a third. In "--compare A=1 B=2 --csv F" both settings are taken and the
      // loop below stops at --csv.
      options.compare.push_back(text);
      // The values after it that are not options belong to the same second curve.
      while (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0 && IsSetting(args[i + 1]))
        options.compare.push_back(args[++i]);
    } else if (arg == "--csv") {
      if (!value(options.csv)) return UsageError("--csv needs a file");
    } else if (arg == "--rate") {
      if (!value(text) || !ParseNumber(text, options.rate) || options.rate < 1.0 ||
          options.rate > kMaxRate || options.rate != std::floor(options.rate))
        return UsageError("--rate takes a whole number of hertz up to 768000, not \"" + text +
                          "\"");
    } else if (arg == "--level") {
      if (!value(text) || !ParseNumber(text, options.levelDb) || options.levelDb < kLowestLevelDb ||
          options.levelDb > 0.0)
        return UsageError("--level takes -120 to 0 dBFS, not \"" + text + "\"");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("response does not know the option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1)
    return UsageError("response takes one output picture, OUT.png or OUT.svg");
  options.picture = positional[0];
  if (!options.csv.empty() && SameFile(options.picture, options.csv))
    return UsageError("--csv names the picture " + options.picture +
                      " (give the numbers a file of their own)");
  return kOk;
}

// Every parameter's normalized value, in the instance's order.
std::vector<double> Values(const PluginInstance& instance) {
  // The order matters: ChangedValues pairs entry i with parameter i of another instance of the
  // same module.
  std::vector<double> values;
  for (const PluginInstance::Parameter& p : instance.Parameters())
    values.push_back(instance.Normalized(p));
  return values;
}

// "Name value unit" for each parameter whose value differs from `reference` (one value per
// parameter); the master bypass has no say in a measurement and is left out.
std::vector<std::string> ChangedValues(const PluginInstance& instance,
                                       const std::vector<double>& reference) {
  std::vector<std::string> lines;
  const PluginInstance::Parameter* bypass = instance.MasterBypass();
  const auto& parameters = instance.Parameters();
  for (std::size_t i = 0; i < parameters.size() && i < reference.size(); ++i) {
    const PluginInstance::Parameter& p = parameters[i];
    // The bypass is recognised by address, so MasterBypass() has to point into the sequence that
    // Parameters() returns. The small tolerance keeps rounding differences from being listed as
    // changes.
    if (&p == bypass || std::fabs(instance.Normalized(p) - reference[i]) < 1e-9) continue;
    lines.push_back(std::string(p.info.name) + "  " + ValueWithUnit(instance.ValueText(p)));
  }
  return lines;
}

// Uses the same order as Values, so either list can serve as the reference for ChangedValues.
std::vector<double> Defaults(const PluginInstance& instance) {
  std::vector<double> values;
  for (const PluginInstance::Parameter& p : instance.Parameters())
    values.push_back(p.info.defaultNormalized);
  return values;
}

// The latency the plug-in describes for its mono insert, in samples.
double DescribedLatency(const PluginModule& module) {
  const HostComponentDescriptor* component = module.ComponentFor(1);
  // Without a mono component, its properties or a latency entry the result is 0, and the
  // measurement then removes no delay.
  if (!component || !component->Properties()) return 0.0;
  return component->Properties()->Get(AAX_eProperty_LatencyContribution).value_or(0);
}

// The curve is what gets drawn; the normalized values are kept beside it so that a later curve can
// be described by its differences from this one.
struct Measured {
  ResponsePlot::Curve curve;
  std::vector<double> values;
};

// One fresh mono instance per curve, so no filter state carries over from another.
bool MeasureCurve(const PluginModule& module, const ResponseOptions& options,
                  const std::vector<std::string>& extra, const std::vector<double>* reference,
                  Measured& measured) {
  // A null reference marks the main curve, which is described against the parameter defaults.
  // Failures to create or measure are printed here, so the caller only has to return its failed
  // status.
  std::string error;
  auto instance = PluginInstance::Create(module, 1, options.rate, error);
  if (!instance) {
    Fail(error);
    return false;
  }
  if (!ApplyStartingValues(*instance, options.starting)) return false;
  // The extra settings come after the starting values that both curves share, so they override
  // them for this curve only.
  for (const std::string& setting : extra)
    if (!ApplySetting(*instance, setting)) return false;
  measured.values = Values(*instance);
  measured.curve.settings = ChangedValues(*instance, reference ? *reference : Defaults(*instance));
  // An empty list would leave the curve without a description, so a phrase takes its place when
  // nothing differs.
  if (measured.curve.settings.empty())
    measured.curve.settings.push_back(reference ? "the same values" : "every value at its default");

  ResponseMeasurement::Settings settings;
  settings.sampleRate = options.rate;
  settings.levelDb = options.levelDb;
  // Measure turns the phase back by this delay. Left in, 64 samples at 48 kHz would add a full
  // turn of 360 degrees at 750 Hz and hide the phase of the filters.
  settings.latency = DescribedLatency(module);
  // Render takes an array of channel pointers, and for one channel the address of the single
  // pointer is such an array. Successive blocks go to the same instance, so filter state carries
  // on through the sweep.
  auto render = [&](const float* input, float* output, int frames) {
    instance->Render(&input, &output, frames);
  };
  if (!ResponseMeasurement::Measure(settings, render, measured.curve.points, error)) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", options.rate);
    Fail(std::string("no response at ") + rate + " Hz: " + error);
    return false;
  }
  return true;
}

// Needs at least one curve, and as many points in each as in the first, because the frequency
// column comes from curves[0] alone. This holds here since both curves are measured at the same
// rate with the same point spacing. A point with zero magnitude is written as -inf.
std::string Csv(const std::vector<ResponsePlot::Curve>& curves) {
  std::string text = "frequency_hz,magnitude_db,phase_deg";
  if (curves.size() > 1) text += ",compare_magnitude_db,compare_phase_deg";
  text += '\n';
  char field[64];
  for (std::size_t i = 0; i < curves[0].points.size(); ++i) {
    std::snprintf(field, sizeof field, "%.3f", curves[0].points[i].frequency);
    text += field;
    for (const ResponsePlot::Curve& curve : curves) {
      const ResponsePoint& p = curve.points[i];
      std::snprintf(field, sizeof field, ",%.4f,%.3f", p.magnitudeDb, p.phaseDegrees);
      text += field;
    }
    text += '\n';
  }
  return text;
}

} // namespace

int Response(const std::string& modulePath, const Arguments& args) {
  ResponseOptions options;
  if (const int status = ParseResponseOptions(args, options); status != kOk) return status;
  ResponsePlot::Format format;
  // The format comes from the name the user gave and is settled first, so a wrong extension is
  // reported before any file is created.
  if (!ResponsePlot::FormatFor(options.picture, format))
    return UsageError("response draws a .png or .svg picture, not " + options.picture);
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.0f", options.rate);
  if (!EqEngine::SupportsSampleRate(options.rate))
    return Fail(std::string("Korvel cannot run at ") + rate +
                " Hz: it needs a sample rate of at least " + std::to_string(LowestSupportedRate()) +
                " Hz");
  // At exactly 20 Hz the Nyquist frequency equals the lowest point of 10 Hz, which would leave a
  // single point and no range to draw.
  if (options.rate <= 2.0 * ResponseMeasurement::kLowestFrequency)
    return UsageError("--rate must be above 20 Hz: the response starts at 10 Hz");

  // Both outputs are opened before measuring, so a folder that cannot be written is reported
  // at once, and neither appears unless everything succeeds.
  std::string error;
  PendingFile picture(options.picture);
  if (!picture.Create(error)) return Fail(error);
  std::optional<PendingFile> csvFile;
  if (!options.csv.empty() && !csvFile.emplace(options.csv).Create(error)) return Fail(error);

  auto module = LoadModule(modulePath);
  if (!module) return kFailed;
  std::vector<ResponsePlot::Curve> curves;
  Measured main;
  // The main curve has to be measured first, because its values are the reference for the
  // comparison.
  if (!MeasureCurve(*module, options, {}, nullptr, main)) return kFailed;
  main.curve.label = "Korvel";
  curves.push_back(main.curve);
  if (!options.compare.empty()) {
    Measured other;
    if (!MeasureCurve(*module, options, options.compare, &main.values, other)) return kFailed;
    other.curve.label = "compare";
    curves.push_back(other.curve);
  }

  char caption[160];
  std::snprintf(caption, sizeof caption,
                "Korvel frequency response at %.0f Hz, sweep at %g dBFS, latency of %g samples "
                "removed",
                options.rate, options.levelDb, DescribedLatency(*module));
  // The plot goes to the pending file's own path, so the format is passed along instead of being
  // read from that name. The picture appears under its final name only with the Commit below.
  if (!ResponsePlot::Write(picture.Path().string(), format, curves, caption, error))
    return Fail("cannot write " + options.picture + ": " + error);
  // The CSV is written before the picture is committed, so a failure here returns without leaving
  // a new picture.
  if (csvFile) {
    const std::string text = Csv(curves);
    if (!WriteBytes(*csvFile, std::vector<unsigned char>(text.begin(), text.end()), error))
      return Fail(error);
  }
  if (!picture.Commit(error)) return Fail(error);

  // A successful measurement has at least one point, so front() and back() are valid. The last
  // point is the Nyquist frequency: at 48000 Hz the line reads from 10 Hz to 24000 Hz.
  const auto& points = curves[0].points;
  std::fprintf(Results(), "response from %.0f Hz to %.0f Hz, %zu points: %s%s%s\n",
               points.front().frequency, points.back().frequency, points.size(),
               options.picture.c_str(), csvFile ? ", " : "", options.csv.c_str());
  return kOk;
}

} // namespace HostCommands
