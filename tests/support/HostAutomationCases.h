#pragma once

// The plug-in automated as hosts automate it, through a binding: a value per parameter sent
// before every block, moved by steps, ramps, every block, toggles or a sweep, at 44.1 and
// 192 kHz, in blocks of 1 to 4096 frames, mono and stereo. The checks compare a render that
// moves with the static renders of the two values it moves between. Each binding's tests give
// them a way to make an instance; the worst figure of each case is recorded as a test property
// (--gtest_output=xml shows them).
#include "AutomationMotion.h"
#include "BypassToggle.h"
#include "ToneEnergy.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::test::automation {

// One instance behind a binding, driven as its host drives it. A parameter is named as the
// user sees it; its value is in its own units (1 and 0 for switches), and "Master Bypass" is
// the host's own bypass.
class AutomatedPlugin {
public:
  virtual ~AutomatedPlugin() = default;
  virtual void Set(const char* name, double value) = 0;
  virtual void Render(const float* const* inputs, float* const* outputs, int frames) = 0;
};
using PluginFactory = std::function<std::unique_ptr<AutomatedPlugin>(double rate, int channels)>;

struct Setting {
  const char* name;
  double value;
};

// One automated parameter on top of fixed settings (made before the first block).
struct Lane {
  const char* name;
  double a, b;
  Motion motion;
};

// Rate, block size and channels: every block size at both rates, mono and stereo alternating.
struct Config {
  double rate;
  int block;
  int channels;
};
inline constexpr Config kRuns[] = {{44100.0, 1, 2},    {44100.0, 64, 1},   {44100.0, 512, 2},
                                   {44100.0, 4096, 1}, {192000.0, 1, 1},   {192000.0, 64, 2},
                                   {192000.0, 512, 1}, {192000.0, 4096, 2}};

inline std::string Describe(const char* name, Motion motion, const Config& run) {
  std::ostringstream s;
  s << name << ", " << MotionName(motion) << ", " << run.rate << " Hz, blocks of " << run.block
    << (run.channels == 2 ? ", stereo" : ", mono");
  return s.str();
}

inline Channels Play(const PluginFactory& make, const Config& run, const Channels& input,
                     const std::vector<Setting>& fixed, const Lane& lane) {
  auto plugin = make(run.rate, run.channels);
  if (!plugin) return {};
  for (const Setting& s : fixed)
    plugin->Set(s.name, s.value);
  long block = 0;
  return RenderInBlocks(
      input, run.block, [&](long long start, const float* const* in, float* const* out, int n) {
        plugin->Set(lane.name, LaneValue(lane.motion, lane.a, lane.b,
                                         static_cast<double>(start) / run.rate, block++));
        plugin->Render(in, out, n);
      });
}

// A static render comes out the same in any split into blocks, so it runs in long blocks
// whatever the moving render's size.
inline Channels Still(const PluginFactory& make, const Config& run, const Channels& input,
                      const std::vector<Setting>& fixed, const Lane& lane, bool atB) {
  Lane still = lane;
  still.motion = atB ? Motion::StillAtB : Motion::StillAtA;
  return Play(make, {run.rate, 4096, run.channels}, input, fixed, still);
}

// The same signal on every channel.
inline Channels OnEveryChannel(std::vector<float> signal, int channels) {
  return Channels(static_cast<std::size_t>(channels), std::move(signal));
}

inline std::vector<float> SineWave(int frames, double hz, double rate, double amplitude) {
  std::vector<float> v(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    v[static_cast<std::size_t>(i)] =
        static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
  return v;
}

inline std::vector<float> WhiteNoise(int frames, double amplitude) {
  std::vector<float> v(static_cast<std::size_t>(frames));
  std::uint32_t seed = 5u;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(amplitude * ((static_cast<double>(seed >> 8) / 8388608.0) - 1.0));
  }
  return v;
}

// The audio from frame `from` on: the first moments hold the filters' start from silence.
inline Channels From(const Channels& audio, int from) {
  Channels tail;
  for (const auto& channel : audio)
    tail.emplace_back(channel.begin() + std::min<std::ptrdiff_t>(from, std::ssize(channel)),
                      channel.end());
  return tail;
}

// Energy of the first channel more than 100 Hz away from `toneHz`, over [from, to).
inline double EnergyAwayFrom(const Channels& audio, double toneHz, double rate, int from, int to) {
  return korvel::test::EnergyAwayFrom(audio[0], toneHz, rate, from, to);
}

// The worst figure of each case over the runs, recorded when the check ends.
class Worst {
public:
  void Note(const std::string& what, double value) {
    const auto [it, added] = worst.emplace(what, value);
    if (!added) it->second = std::max(it->second, value);
  }
  ~Worst() {
    for (const auto& [what, value] : worst) {
      std::ostringstream text;
      text.precision(3);
      text << std::fixed << value;
      ::testing::Test::RecordProperty(what, text.str());
    }
  }

private:
  std::map<std::string, double> worst;
};

// A frequency moved with the gains at 0 dB leaves the output no louder than the louder of the
// two settings it moves between: within 1 dB on noise, within 6 dB on low sines that sit in the
// high-pass's transition (a glide passes settings where the tone is louder than at either end).
inline void ExpectFrequencyMovesAsLoudAsTheirSettings(const PluginFactory& make) {
  struct Signal {
    const char* name;
    double limitDb;
    std::vector<float> (*make)(int frames, double rate);
  };
  const Signal noise{"noise at -24 dBFS", 1.0,
                     [](int n, double) { return WhiteNoise(n, std::pow(10.0, -24.0 / 20.0)); }};
  const Signal sine40{"40 Hz at -6 dBFS", 6.0,
                      [](int n, double rate) { return SineWave(n, 40.0, rate, 0.5); }};
  const Signal sine100{"100 Hz at -6 dBFS", 6.0,
                       [](int n, double rate) { return SineWave(n, 100.0, rate, 0.5); }};
  const struct {
    const char* name;
    Lane lane;
    std::vector<Setting> fixed;
    std::vector<const Signal*> signals;
    std::vector<Motion> motions;
  } cases[] = {
      {"High Pass 1000 <-> 5 Hz",
       {"High Pass Freq", 1000.0, 5.0, Motion::Step},
       {},
       {&noise, &sine40, &sine100},
       {Motion::Step, Motion::Ramp25ms}},
      {"Mid 0.3 <-> 8 kHz at +12 dB",
       {"Mid Freq", 0.3, 8.0, Motion::Step},
       {{"Mid Gain", 12.0}},
       {&noise},
       {Motion::Step, Motion::EveryBlock}},
  };
  Worst worst;
  for (const Config& run : kRuns) {
    const int frames = static_cast<int>(0.3 * run.rate);
    const int skip = static_cast<int>(0.02 * run.rate);
    for (const auto& c : cases) {
      for (const Signal* signal : c.signals) {
        const Channels input = OnEveryChannel(signal->make(frames, run.rate), run.channels);
        const double louder =
            std::max(Peak(From(Still(make, run, input, c.fixed, c.lane, false), skip)),
                     Peak(From(Still(make, run, input, c.fixed, c.lane, true), skip)));
        for (const Motion motion : c.motions) {
          Lane lane = c.lane;
          lane.motion = motion;
          const double db = Db(Peak(From(Play(make, run, input, c.fixed, lane), skip)) / louder);
          EXPECT_LE(db, signal->limitDb) << Describe(c.name, motion, run) << ", " << signal->name;
          worst.Note(
              std::string(c.name) + ", " + MotionName(motion) + ", " + signal->name + " (dB)", db);
        }
      }
    }
  }
}

// A gain stepped between -12 and +12 dB or a switch toggled every 0.25 s on a 1 kHz tone glides
// or crossfades: no sample-to-sample step of the output is larger than a tenth above the louder
// static render's largest.
inline void ExpectGainStepsAndTogglesDoNotClick(const PluginFactory& make) {
  const struct {
    const char* name;
    double a, b;
    std::vector<Setting> fixed;
  } cases[] = {
      {"Output", -12.0, 12.0, {}},
      {"Drive", -12.0, 12.0, {}},
      {"Mid Gain", -12.0, 12.0, {{"Mid Freq", 1.0}}},
      {"Mid bypass", 0.0, 1.0, {{"Mid Freq", 1.0}, {"Mid Gain", 12.0}}},
      {"Phase", 0.0, 1.0, {}},
      {"Master Bypass", 0.0, 1.0, {{"Output", -6.0}}},
  };
  Worst worst;
  for (const Config& run : kRuns) {
    const int skip = static_cast<int>(0.02 * run.rate);
    const Channels input = OnEveryChannel(
        SineWave(static_cast<int>(0.6 * run.rate), 1000.0, run.rate, 0.5), run.channels);
    // A static render of a steady tone steps alike in every cycle: a tenth of a second shows its
    // largest step.
    const Channels shorter = OnEveryChannel(
        SineWave(static_cast<int>(0.1 * run.rate), 1000.0, run.rate, 0.5), run.channels);
    for (const auto& c : cases) {
      const Lane lane{c.name, c.a, c.b, Motion::Toggle};
      const double louder =
          std::max(LargestStep(From(Still(make, run, shorter, c.fixed, lane, false), skip)),
                   LargestStep(From(Still(make, run, shorter, c.fixed, lane, true), skip)));
      const double ratio = LargestStep(From(Play(make, run, input, c.fixed, lane), skip)) / louder;
      EXPECT_LE(ratio, 1.1) << Describe(c.name, Motion::Toggle, run);
      worst.Note(std::string(c.name) + " toggled (times the static step)", ratio);
    }
  }
}

// Output turned from -12 to +12 dB over 100 ms and read once per 512-frame block: the glide
// leaves no stairs, so the energy away from a 1 kHz tone stays within 3 dB of the static
// renders'.
inline void ExpectAnOutputSweepInBlocksLeavesNoStairs(const PluginFactory& make) {
  Worst worst;
  for (const Config& run : {Config{44100.0, 512, 2}, Config{192000.0, 512, 1}}) {
    const int from = static_cast<int>(0.19 * run.rate), to = static_cast<int>(0.33 * run.rate);
    const Channels input = OnEveryChannel(
        SineWave(static_cast<int>(0.4 * run.rate), 1000.0, run.rate, 0.5), run.channels);
    const Lane lane{"Output", -12.0, 12.0, Motion::Sweep100ms};
    const double still = std::max(
        EnergyAwayFrom(Still(make, run, input, {}, lane, false), 1000.0, run.rate, from, to),
        EnergyAwayFrom(Still(make, run, input, {}, lane, true), 1000.0, run.rate, from, to));
    const double moving =
        EnergyAwayFrom(Play(make, run, input, {}, lane), 1000.0, run.rate, from, to);
    const double db = 10.0 * std::log10(moving / still);
    EXPECT_LE(db, 3.0) << Describe("Output", Motion::Sweep100ms, run);
    worst.Note("Output sweep, energy away from the tone, " +
                   std::to_string(static_cast<int>(run.rate)) + " Hz (dB)",
               db);
  }
}

} // namespace korvel::test::automation
