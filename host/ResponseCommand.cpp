/*
 * Measures the plug-in's mono insert and draws the result as a picture, with the numbers in a CSV
 * file on request. Response checks the options, opens the outputs, loads the module and then takes
 * one of two paths: ResponseCurves for magnitude and phase over frequency, or LevelSweep for
 * distortion over input level. Both obtain configured instances from NewInstance and hand the
 * measuring code a callback that renders through them. The plot is drawn into the pending picture,
 * and Outputs then writes the CSV before it commits the picture.
 */
#include "host/Commands.h"
#include "host/PendingFile.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/ResponseLevelSweep.h"
#include "host/ResponseMeasurement.h"
#include "host/ResponsePlot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace HostCommands {
namespace {

struct ResponseOptions {
  std::string picture;
  std::string csv;
  double rate = 48000.0;
  double levelDb = -30.0;
  // Recorded separately because --level -30 equals the default, so the value alone cannot tell
  // CheckCombination that the option was given.
  bool levelGiven = false;
  StartingValues starting;
  std::vector<std::string> compare; // empty: no second curve
  int harmonics = 0;                // 0: none
  bool levelSweep = false;
  double fromDb = 0.0, toDb = 0.0;
  double atHz = 1000.0;
  std::string atText; // empty: --at not given
};

// The sweep, its answer and their transform are held in memory: at 192 kHz about 160 MB.
constexpr double kMaxRate = 192000.0;
// Limits both --level and --level-sweep. Their messages spell out -120, so they have to change
// along with it.
constexpr double kLowestLevelDb = -120.0;

// The whole text must be a number. strtod also accepts "inf" and "nan" and turns 1e999 into
// infinity, which the finite test refuses. out is overwritten even when the result is false.
bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(out);
}

// The test is on the value, not the spelling: "48e3" passes as 48000 while "48000.5" does not. As
// in ParseNumber, out may have changed on failure.
bool ParseWhole(const std::string& text, double low, double high, double& out) {
  return ParseNumber(text, out) && out >= low && out <= high && out == std::floor(out);
}

// The lowest rate the command takes: one the chain is stable at, with a point above 10 Hz
// below its Nyquist frequency.
int LowestRate() {
  // For a lowest frequency of 10 Hz the second term is 21, whose Nyquist frequency of 10.5 Hz
  // leaves just enough room. The chain's own limit applies when it is higher.
  return std::max(LowestSupportedRate(),
                  static_cast<int>(2.0 * ResponseMeasurement::kLowestFrequency) + 1);
}

// std::to_string would print a double such as 48000 with six decimals. The callers pass whole
// numbers, so nothing is rounded away.
std::string Whole(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// "-60:-6" splits into -60 and -6. Because from must lie strictly below to, one bound tested on
// each end keeps both within -120 to 0, and a range of a single level is refused.
bool ParseLevelRange(const std::string& text, double& from, double& to) {
  const std::size_t colon = text.find(':', 1);
  return colon != std::string::npos && ParseNumber(text.substr(0, colon), from) &&
         ParseNumber(text.substr(colon + 1), to) && from >= kLowestLevelDb && to <= 0.0 &&
         from < to;
}

// The options that belong to one kind of picture only; 0 when they fit together.
int CheckCombination(const ResponseOptions& options) {
  // Runs after all arguments are read, so the order of the options does not matter. A level sweep
  // has already refused --compare and --harmonics here, which leaves the last test to the plain
  // response.
  if (options.levelSweep) {
    if (!options.compare.empty())
      return UsageError("--level-sweep measures one chain: leave out --compare");
    if (options.harmonics != 0)
      return UsageError("--harmonics belongs to the response, not to --level-sweep");
    if (options.levelGiven)
      return UsageError("--level-sweep sets the levels itself: leave out --level");
  } else if (!options.atText.empty()) {
    return UsageError("--at needs --level-sweep FROM:TO");
  }
  if (options.harmonics != 0 && !options.compare.empty())
    return UsageError("--harmonics draws one curve's harmonics: leave out --compare");
  return kOk;
}

// 0 when parsed, otherwise the exit status of the usage error already printed.
int ParseResponseOptions(const Arguments& args, ResponseOptions& options) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) { return TakeOptionValue(args, i, out); };
    std::string text;
    double number = 0.0;
    if (int status = kOk; ParseStartingOption(args, i, options.starting, status)) {
      if (status != kOk) return status;
    } else if (arg == "--compare") {
      if (!value(text) || !IsSetting(text))
        return UsageError("--compare takes NAME=VALUE..., not \"" + text + "\"");
      // In "--compare A=1 B=2 out.png" both settings are collected and out.png, not being a
      // setting, is left as the picture. A repeated --compare adds to the same second curve.
      options.compare.push_back(text);
      // The values after it that are not options belong to the same second curve.
      while (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0 && IsSetting(args[i + 1]))
        options.compare.push_back(args[++i]);
    } else if (arg == "--csv") {
      if (!value(options.csv)) return UsageError("--csv needs a file");
    } else if (arg == "--rate") {
      // One rule for every rate refused, whether the chain or the curve is what cannot run.
      if (!value(text) || !ParseWhole(text, LowestRate(), kMaxRate, options.rate))
        return UsageError("--rate takes a whole number of hertz from " +
                          std::to_string(LowestRate()) + " to " + Whole(kMaxRate) +
                          " (the curve starts at 10 Hz, below the Nyquist frequency), not \"" +
                          text + "\"");
    } else if (arg == "--level") {
      if (!value(text) || !ParseNumber(text, options.levelDb) || options.levelDb < kLowestLevelDb ||
          options.levelDb > 0.0)
        return UsageError("--level takes -120 to 0 dBFS, not \"" + text + "\"");
      options.levelGiven = true;
    } else if (arg == "--harmonics") {
      // The message spells out the limits as 2 to 9, so it has to follow kMaxHarmonic. ParseWhole
      // guarantees that the cast below loses nothing.
      if (!value(text) || !ParseWhole(text, 2, ResponseMeasurement::kMaxHarmonic, number))
        return UsageError("--harmonics takes the highest harmonic to draw, 2 to 9, not \"" + text +
                          "\"");
      options.harmonics = static_cast<int>(number);
    } else if (arg == "--level-sweep") {
      if (!value(text) || !ParseLevelRange(text, options.fromDb, options.toDb))
        return UsageError("--level-sweep takes FROM:TO in dBFS, -120 to 0 with FROM below TO, "
                          "not \"" +
                          text + "\"");
      options.levelSweep = true;
    } else if (arg == "--at") {
      // Only the form is checked here. The upper limit depends on the rate, and --rate may still
      // follow, so the text is kept and parsed again after the loop.
      if (!value(text) || !ParseNumber(text, options.atHz) || text.empty())
        return UsageError("--at takes a whole number of hertz, not \"" + text + "\"");
      options.atText = text;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("response does not know the option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 1)
    return UsageError("response takes one output picture, OUT.png or OUT.svg");
  options.picture = positional[0];
  // The CSV and the picture are separate outputs of one run, and with a shared name one would
  // replace the other.
  if (!options.csv.empty() && SameFile(options.picture, options.csv))
    return UsageError("--csv names the picture " + options.picture +
                      " (give the numbers a file of their own)");
  if (const int status = CheckCombination(options); status != kOk) return status;
  // The sine's second harmonic must lie below the Nyquist frequency.
  const double highestAt = std::ceil(options.rate / 4.0) - 1.0;
  // Rounding up and subtracting one gives the largest whole number strictly below a quarter of the
  // rate: 11999 at 48000 Hz and 10 at 41 Hz. At 40 Hz it is 9, which leaves no frequency to
  // measure at.
  if (options.levelSweep && highestAt < 10.0)
    return UsageError("--level-sweep needs --rate 41 or more, so a sine of 10 Hz has its second "
                      "harmonic below the Nyquist frequency");
  // The rate is final now, so the kept text can be held to its real range.
  if (!options.atText.empty() && !ParseWhole(options.atText, 10.0, highestAt, options.atHz))
    return UsageError("--at takes a whole number of hertz from 10 to " + Whole(highestAt) + " at " +
                      Whole(options.rate) + " Hz (below a quarter of the rate), not \"" +
                      options.atText + "\"");
  // A given --at has passed the test above, so this concerns the default of 1000 Hz: at a rate of
  // 4000 the highest is 999 and the default no longer fits.
  if (options.levelSweep && options.atHz > highestAt)
    return UsageError("--level-sweep measures at " + Whole(options.atHz) +
                      " Hz unless --at says "
                      "otherwise, and at " +
                      Whole(options.rate) + " Hz --at must be " + Whole(highestAt) + " or less");
  return kOk;
}

// Every parameter's normalized value, in the instance's order.
std::vector<double> Values(const PluginInstance& instance) {
  // A value is matched to its parameter by position alone, so lists are comparable only between
  // instances with the same parameter order.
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
    // The bypass is recognised by address, so p must stay a reference into the instance's list and
    // not become a copy. The small tolerance keeps rounding differences from being listed as
    // changes.
    if (&p == bypass || std::fabs(instance.Normalized(p) - reference[i]) < 1e-9) continue;
    lines.push_back(std::string(p.info.name) + "  " + ValueWithUnit(instance.ValueText(p)));
  }
  return lines;
}

// The reference for the first curve, whose legend thus lists what was moved away from the
// defaults.
std::vector<double> Defaults(const PluginInstance& instance) {
  std::vector<double> values;
  for (const PluginInstance::Parameter& p : instance.Parameters())
    values.push_back(p.info.defaultNormalized);
  return values;
}

// The latency the plug-in describes for its mono insert, in samples.
double DescribedLatency(const PluginModule& module) {
  // Counts as zero when there is no mono component, it has no properties, or it declares no
  // latency.
  const HostComponentDescriptor* component = module.ComponentFor(1);
  if (!component || !component->Properties()) return 0.0;
  return component->Properties()->Get(AAX_eProperty_LatencyContribution).value_or(0);
}

// The result of one MeasureCurve call. values is the parameter snapshot taken before the sweep,
// and the first curve's snapshot becomes the reference for the second.
struct Measured {
  ResponsePlot::Curve curve;
  HarmonicLevels harmonics;
  std::vector<double> values;
};

// A fresh mono instance with the options' starting values and `extra` applied; null, with the
// reason printed, when there is none.
std::unique_ptr<PluginInstance> NewInstance(const PluginModule& module,
                                            const ResponseOptions& options,
                                            const std::vector<std::string>& extra) {
  std::string error;
  auto instance = PluginInstance::Create(module, 1, options.rate, error);
  if (!instance) {
    // Called for its message only; the status it returns has no place in a function that returns a
    // pointer.
    Fail(error);
    return nullptr;
  }
  // The extra settings come after the starting values, so a --compare setting overrides the same
  // parameter, and the second curve otherwise matches the first.
  if (!ApplyStartingValues(*instance, options.starting)) return nullptr;
  for (const std::string& setting : extra)
    if (!ApplySetting(*instance, setting)) return nullptr;
  return instance;
}

// One fresh mono instance per curve, so no filter state carries over from another.
bool MeasureCurve(const PluginModule& module, const ResponseOptions& options,
                  const std::vector<std::string>& extra, const std::vector<double>* reference,
                  Measured& measured) {
  auto instance = NewInstance(module, options, extra);
  if (!instance) return false;
  measured.values = Values(*instance);
  // Without a reference the settings are listed against the defaults; with one, only what differs
  // from the first curve is named.
  measured.curve.settings = ChangedValues(*instance, reference ? *reference : Defaults(*instance));
  if (measured.curve.settings.empty())
    measured.curve.settings.push_back(reference ? "the same values" : "every value at its default");

  ResponseMeasurement::Settings settings;
  settings.sampleRate = options.rate;
  settings.levelDb = options.levelDb;
  settings.latency = DescribedLatency(module);
  settings.harmonics = options.harmonics;
  // The addresses of the two pointers serve as channel arrays of length one, which fits because
  // the instance is mono. The instance is borrowed by reference and outlives the measurement
  // below.
  auto render = [&](const float* input, float* output, int frames) {
    instance->Render(&input, &output, frames);
  };
  std::string error;
  if (!ResponseMeasurement::Measure(settings, render, measured.curve.points, measured.harmonics,
                                    error)) {
    Fail("no response at " + Whole(options.rate) + " Hz: " + error);
    return false;
  }
  return true;
}

// One row per frequency of the first curve, with the columns in the header's order: frequency,
// magnitude and phase for each curve, then the harmonics. curves must not be empty.
std::string Csv(const std::vector<ResponsePlot::Curve>& curves, const HarmonicLevels& harmonics) {
  std::string text = "frequency_hz,magnitude_db,phase_deg";
  if (curves.size() > 1) text += ",compare_magnitude_db,compare_phase_deg";
  char field[64];
  // The list starts at the second harmonic, so index 0 becomes the column h2_db.
  for (std::size_t k = 0; k < harmonics.size(); ++k) {
    std::snprintf(field, sizeof field, ",h%zu_db", k + 2);
    text += field;
  }
  text += '\n';
  for (std::size_t i = 0; i < curves[0].points.size(); ++i) {
    std::snprintf(field, sizeof field, "%.3f", curves[0].points[i].frequency);
    text += field;
    // Rows are joined by index, not by frequency, so all curves must share one frequency grid.
    // Both are measured at the same rate and with the same settings.
    for (const ResponsePlot::Curve& curve : curves) {
      const ResponsePoint& p = curve.points[i];
      std::snprintf(field, sizeof field, ",%.4f,%.3f", p.magnitudeDb, p.phaseDegrees);
      text += field;
    }
    // A harmonic above the Nyquist frequency has no value: its field stays empty.
    for (const std::vector<double>& levels : harmonics) {
      text += ',';
      if (i < levels.size() && !std::isnan(levels[i])) {
        std::snprintf(field, sizeof field, "%.2f", levels[i]);
        text += field;
      }
    }
    text += '\n';
  }
  return text;
}

std::string LevelCsv(const std::vector<ResponseLevelSweep::Point>& points) {
  std::string text = "level_dbfs,thd_db,thd_n_db,thd_percent,thd_n_percent\n";
  char line[160];
  for (const ResponseLevelSweep::Point& p : points) {
    // The percentages are the decibel ratios converted as amplitudes: -40 dB is 1% and -60 dB is
    // 0.1%.
    std::snprintf(line, sizeof line, "%.1f,%.2f,%.2f,%.6g,%.6g\n", p.levelDb, p.thdDb, p.thdNoiseDb,
                  100.0 * std::pow(10.0, p.thdDb / 20.0),
                  100.0 * std::pow(10.0, p.thdNoiseDb / 20.0));
    text += line;
  }
  return text;
}

// The outputs, opened before measuring so a folder that cannot be written is reported at once;
// neither appears unless everything succeeds.
struct Outputs {
  PendingFile picture;
  std::optional<PendingFile> csv;

  // csv holds a value only when --csv was given, and Create and Commit both use that to decide
  // whether there is a second file.
  explicit Outputs(const ResponseOptions& options) : picture(options.picture) {
    if (!options.csv.empty()) csv.emplace(options.csv);
  }
  bool Create(std::string& error) { return picture.Create(error) && (!csv || csv->Create(error)); }
  bool Commit(const std::string& csvText, std::string& error) {
    // The CSV goes first, so when it cannot be written the picture is not committed. The picture
    // must already have been drawn into its pending file by then.
    if (csv && !WriteBytes(*csv, std::vector<unsigned char>(csvText.begin(), csvText.end()), error))
      return false;
    return picture.Commit(error);
  }
};

int ResponseCurves(const PluginModule& module, const ResponseOptions& options,
                   ResponsePlot::Format format, Outputs& outputs) {
  std::vector<ResponsePlot::Curve> curves;
  Measured main;
  // The main curve has to be measured first, since its parameter values are what the comparison is
  // described against.
  if (!MeasureCurve(module, options, {}, nullptr, main)) return kFailed;
  main.curve.label = "Korvel";
  curves.push_back(main.curve);
  if (!options.compare.empty()) {
    Measured other;
    if (!MeasureCurve(module, options, options.compare, &main.values, other)) return kFailed;
    other.curve.label = "compare";
    curves.push_back(other.curve);
  }

  char caption[160];
  std::snprintf(caption, sizeof caption,
                "Korvel frequency response at %.0f Hz, sweep at %g dBFS, latency of %g samples "
                "removed",
                options.rate, options.levelDb, DescribedLatency(module));
  std::string error;
  // The plot is drawn to the pending file's path, while the format comes from the name the user
  // gave, which is also the name an error reports.
  if (!ResponsePlot::Write(outputs.picture.Path().string(), format, curves, main.harmonics, caption,
                           error))
    return Fail("cannot write " + options.picture + ": " + error);
  if (!outputs.Commit(Csv(curves, main.harmonics), error)) return Fail(error);

  const auto& points = curves[0].points;
  // The text built for the harmonics is a temporary that lives until the end of this full
  // expression, so its c_str() stays valid for the call.
  std::fprintf(Results(), "response from %.0f Hz to %.0f Hz, %zu points%s: %s%s%s\n",
               points.front().frequency, points.back().frequency, points.size(),
               options.harmonics ? (", harmonics 2 to " + std::to_string(options.harmonics)).c_str()
                                 : "",
               options.picture.c_str(), options.csv.empty() ? "" : ", ", options.csv.c_str());
  return kOk;
}

int LevelSweep(const PluginModule& module, const ResponseOptions& options,
               ResponsePlot::Format format, Outputs& outputs) {
  // A fresh instance for each level; its failure is printed where it happens.
  auto chain = [&](ResponseMeasurement::RenderFunction& render, std::string& error) {
    // The instance has to live on after this lambda returns, so the render function shares its
    // ownership; it is released once the last copy of that function is gone.
    std::shared_ptr<PluginInstance> instance = NewInstance(module, options, {});
    // NewInstance has already printed its reason, and an empty error is how the code after the
    // sweep recognises that.
    error.clear();
    if (!instance) return false;
    render = [instance](const float* input, float* output, int frames) {
      instance->Render(&input, &output, frames);
    };
    return true;
  };
  ResponseLevelSweep::Settings settings;
  settings.sampleRate = options.rate;
  settings.frequency = options.atHz;
  settings.fromDb = options.fromDb;
  settings.toDb = options.toDb;
  std::vector<ResponseLevelSweep::Point> points;
  std::string error;
  // An empty error means the message is out already, so only the status is passed on and nothing
  // is printed twice.
  if (!ResponseLevelSweep::Measure(settings, chain, points, error))
    return error.empty() ? kFailed : Fail("no level sweep: " + error);

  char caption[160];
  std::snprintf(caption, sizeof caption,
                "Korvel THD and THD+N at %.0f Hz against input level, %.0f Hz", options.atHz,
                options.rate);
  if (!ResponsePlot::WriteLevels(outputs.picture.Path().string(), format, points, caption, error))
    return Fail("cannot write " + options.picture + ": " + error);
  if (!outputs.Commit(LevelCsv(points), error)) return Fail(error);

  // Only the printed summary uses this level; the CSV holds the measured points alone.
  const std::string result =
      ResponseLevelSweep::OnePercentText(ResponseLevelSweep::OnePercentLevel(points));
  std::fprintf(Results(), "level sweep at %.0f Hz from %g to %g dBFS, %zu levels, %s: %s%s%s\n",
               options.atHz, points.front().levelDb, points.back().levelDb, points.size(),
               result.c_str(), options.picture.c_str(), options.csv.empty() ? "" : ", ",
               options.csv.c_str());
  return kOk;
}

} // namespace

int Response(const std::string& modulePath, const Arguments& args) {
  ResponseOptions options;
  if (const int status = ParseResponseOptions(args, options); status != kOk) return status;
  ResponsePlot::Format format;
  // format has no value until FormatFor succeeds. The check also comes before the outputs are
  // opened, so an unknown extension ends as a usage error with no file created.
  if (!ResponsePlot::FormatFor(options.picture, format))
    return UsageError("response draws a .png or .svg picture, not " + options.picture);

  std::string error;
  Outputs outputs(options);
  if (!outputs.Create(error)) return Fail(error);
  auto module = LoadModule(modulePath);
  if (!module) return kFailed;
  // CheckCombination has ruled out options of the path not taken, so neither branch has to look
  // for them.
  return options.levelSweep ? LevelSweep(*module, options, format, outputs)
                            : ResponseCurves(*module, options, format, outputs);
}

} // namespace HostCommands
