// The engine automated as hosts automate it: values given at the start of every block, moved
// by steps, ramps, an LFO or every block, at 44.1 and 192 kHz, in blocks of 1 to 4096 frames,
// mono and stereo. Nothing a host does with the parameters may throw a burst or a click.
#include "AutomationRenders.h"
#include "EngineTestSupport.h"
#include "equaliser/engine/EqEngine.h"

#include <AllocationCounter.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace automation;

// Rate, block size and channels: every block size at both rates, mono and stereo alternating.
struct Config {
  double rate;
  int block;
  bool stereo;
};
const Config kRuns[] = {{44100.0, 1, true},     {44100.0, 64, false},  {44100.0, 512, true},
                        {44100.0, 4096, false}, {192000.0, 1, false},  {192000.0, 64, true},
                        {192000.0, 512, false}, {192000.0, 4096, true}};

std::string Describe(const char* name, Motion motion, const Config& run) {
  static const char* const kMotions[] = {"step",   "25 ms ramp", "10 Hz LFO", "every block",
                                         "toggle", "sweep",      "a",         "b"};
  std::ostringstream s;
  s << name << ", " << kMotions[static_cast<int>(motion)] << ", " << run.rate << " Hz, blocks of "
    << run.block << (run.stereo ? ", stereo" : ", mono");
  return s.str();
}

// A parameter moved between a and b, the others at their defaults but `fixed`.
struct MoveCase {
  const char* name;
  int index;
  double a, b;
  std::vector<Setting> fixed;
};

const MoveCase kFrequencyCases[] = {
    {"High Pass 1000 <-> 5 Hz", kHighPassFreq, 1000.0, 5.0, {}},
    {"Mid 0.3 <-> 8 kHz at +12 dB", kMidFreq, 0.3, 8.0, {{kMidGain, 12.0}}},
    {"Mid 0.3 <-> 8 kHz at -12 dB", kMidFreq, 0.3, 8.0, {{kMidGain, -12.0}}},
    {"Low Shelf 300 <-> 10 Hz at +12 dB", kLowShelfFreq, 300.0, 10.0, {{kLowShelfGain, 12.0}}},
    {"Low Shelf 300 <-> 10 Hz at -12 dB", kLowShelfFreq, 300.0, 10.0, {{kLowShelfGain, -12.0}}},
    {"High Shelf 6 <-> 16 kHz at +12 dB", kHighShelfFreq, 6.0, 16.0, {{kHighShelfGain, 12.0}}},
    {"High Shelf 6 <-> 16 kHz at -12 dB", kHighShelfFreq, 6.0, 16.0, {{kHighShelfGain, -12.0}}},
};

const Motion kFrequencyMotions[] = {Motion::Step, Motion::Ramp25ms, Motion::Lfo10Hz,
                                    Motion::EveryBlock};

// The band filters' states mean the same whatever the frequency: a move leaves the output no
// louder than the louder of the two settings it moves between, on noise (within 1 dB) and on low
// sines that sit in the high-pass's and the shelves' transition (within 6 dB: a glide passes
// settings where the tone is louder than at either end). Before, a step of the high-pass from
// 1000 to 5 Hz added up to +39 dB.
TEST(EngineAutomation, FrequencyMovesStayAsLoudAsTheSettingsTheyMoveBetween) {
  struct Signal {
    const char* name;
    double limitDb;
    std::vector<double> (*make)(int frames, double rate);
  };
  const Signal signals[] = {
      {"noise at -24 dBFS", 1.0,
       [](int n, double) { return Noise(n, 5u, std::pow(10.0, -24.0 / 20.0)); }},
      {"40 Hz at -6 dBFS", 6.0, [](int n, double rate) { return Sine(n, 40.0, rate, 0.5); }},
      {"100 Hz at -6 dBFS", 6.0, [](int n, double rate) { return Sine(n, 100.0, rate, 0.5); }},
  };
  for (const Config& run : kRuns) {
    // Blocks of one frame cost a whole kernel pass each: a shorter render keeps the test quick,
    // and still holds both moves of every motion.
    const double seconds = run.block == 1 ? 0.3 : 0.4;
    const int frames = static_cast<int>(seconds * run.rate);
    const int skip = static_cast<int>(0.02 * run.rate);
    for (const Signal& signal : signals) {
      const std::vector<double> input = signal.make(frames, run.rate);
      for (const MoveCase& c : kFrequencyCases) {
        const Lane still{c.index, c.a, c.b, Motion::StillAtA};
        const double louder =
            std::max(Peak(Still(run.rate, run.stereo, input, c.fixed, still, false), skip),
                     Peak(Still(run.rate, run.stereo, input, c.fixed, still, true), skip));
        for (const Motion motion : kFrequencyMotions) {
          const Lane lane{c.index, c.a, c.b, motion};
          const double peak =
              Peak(Play(run.rate, run.block, run.stereo, input, c.fixed, lane), skip);
          EXPECT_LE(Db(peak / louder), signal.limitDb)
              << Describe(c.name, motion, run) << ", " << signal.name;
        }
      }
    }
  }
}

// Each band set where it acts on a 1 kHz tone.
const MoveCase kGainAndSwitchCases[] = {
    {"Output", kOutput, -12.0, 12.0, {}},
    {"Drive", kDrive, -12.0, 12.0, {}},
    {"Low Shelf Gain", kLowShelfGain, -12.0, 12.0, {{kLowShelfFreq, 300.0}}},
    {"Mid Gain", kMidGain, -12.0, 12.0, {{kMidFreq, 1.0}}},
    {"High Shelf Gain", kHighShelfGain, -12.0, 12.0, {{kHighShelfFreq, 6.0}}},
    {"Phase", kPhase, 0.0, 1.0, {}},
    {"Low Shelf bypass",
     kLowShelfBypass,
     0.0,
     1.0,
     {{kLowShelfFreq, 300.0}, {kLowShelfGain, 12.0}}},
    {"Mid bypass", kMidBypass, 0.0, 1.0, {{kMidFreq, 1.0}, {kMidGain, 12.0}}},
    {"High Shelf bypass",
     kHighShelfBypass,
     0.0,
     1.0,
     {{kHighShelfFreq, 6.0}, {kHighShelfGain, 12.0}}},
    {"High Pass bypass", kHighPassBypass, 0.0, 1.0, {{kHighPassFreq, 1000.0}}},
};

// A gain that steps or a switch that toggles glides or crossfades: no sample-to-sample step of
// the output is larger than a tenth above the louder static render's largest (before: 23 times).
TEST(EngineAutomation, GainStepsAndSwitchTogglesDoNotClick) {
  for (const Config& run : kRuns) {
    const int frames = static_cast<int>((run.block == 1 ? 0.6 : 1.0) * run.rate);
    const int skip = static_cast<int>(0.02 * run.rate);
    const std::vector<double> input = Sine(frames, 1000.0, run.rate, 0.5);
    for (const MoveCase& c : kGainAndSwitchCases) {
      const Lane lane{c.index, c.a, c.b, Motion::Toggle};
      const double louder =
          std::max(LargestStep(Still(run.rate, run.stereo, input, c.fixed, lane, false), skip),
                   LargestStep(Still(run.rate, run.stereo, input, c.fixed, lane, true), skip));
      const double step =
          LargestStep(Play(run.rate, run.block, run.stereo, input, c.fixed, lane), skip);
      EXPECT_LE(step, 1.1 * louder) << Describe(c.name, Motion::Toggle, run);
    }
  }
}

// A knob turned over 100 ms, read once per 512-frame block: the engine's glide leaves no stairs,
// so the energy away from a 1 kHz tone stays within 3 dB of the static renders' (before, an
// Output sweep rose from -51 to -30 dB).
TEST(EngineAutomation, GainSweepsInBlocksLeaveNoStairs) {
  for (const double rate : {44100.0, 192000.0}) {
    const int frames = static_cast<int>(0.5 * rate);
    const int from = static_cast<int>(0.19 * rate), to = static_cast<int>(0.33 * rate);
    const std::vector<double> input = Sine(frames, 1000.0, rate, 0.5);
    for (const MoveCase& c : kGainAndSwitchCases) {
      if (c.b != 12.0) continue; // the gains
      const Lane lane{c.index, c.a, c.b, Motion::Sweep100ms};
      const double still = std::max(
          EnergyAwayFrom(Still(rate, true, input, c.fixed, lane, false), 1000.0, rate, from, to),
          EnergyAwayFrom(Still(rate, true, input, c.fixed, lane, true), 1000.0, rate, from, to));
      const double moving =
          EnergyAwayFrom(Play(rate, 512, true, input, c.fixed, lane), 1000.0, rate, from, to);
      EXPECT_LE(10.0 * std::log10(moving / still), 3.0)
          << Describe(c.name, Motion::Sweep100ms, {rate, 512, true});
    }
  }
}

// Every parameter given a random value before every block of 1 to 4096 frames, for a minute of
// noise: the output stays finite and below the peak of the loudest static setting (every gain
// and Drive at +12 dB, Soft Tran 1), and the audio thread allocates and locks nothing. (The
// direct-form filters reached 11 times that peak within the minute, 53 times in ten minutes.)
TEST(EngineAutomation, RandomAutomationEveryBlockStaysBounded) {
  constexpr double kRate = 48000.0;
  const std::vector<double> noise = Noise(1 << 16, 9u, 0.5);
  EqEngine loudest(kRate);
  SetDefaults(loudest);
  for (const int index : {kDrive, kLowShelfGain, kMidGain, kHighShelfGain, kOutput})
    Set(loudest, index, 12.0);
  Set(loudest, kSoftTran, 1.0);
  std::vector<double> out(noise.size());
  {
    const double* ins[] = {noise.data()};
    double* outs[] = {out.data()};
    loudest.ProcessMono(ins, outs, static_cast<int>(noise.size()));
  }
  const double bound = *std::max_element(out.begin(), out.end());

  EqEngine engine(kRate);
  SetDefaults(engine);
  std::mt19937 random(3);
  // Half the values at an end of their range: the widest jumps (High Pass 5 <-> 1000 Hz) are
  // the ones that made the direct forms' bursts.
  const auto pick = [&](double low, double high) {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    return u < 0.25 ? low : u < 0.5 ? high : low + (high - low) * (u - 0.5) * 2.0;
  };
  std::vector<double> left(4096), right(4096);
  double peak = 0.0;
  bool finite = true;
  korvel::test::AllocationCounter counter;
  for (long done = 0, position = 0; done < 60 * static_cast<long>(kRate);) {
    for (int i = 0; i < kParameterCount; ++i) {
      const ParameterRecord& r = kKorvelParameters[static_cast<std::size_t>(i)];
      if (i != kBypass) Set(engine, i, pick(r.minValue, r.maxValue));
    }
    const int block = std::uniform_int_distribution<int>(1, 4096)(random);
    if (position + block > static_cast<long>(noise.size())) position = 0;
    const double* ins[] = {noise.data() + position, noise.data() + position};
    double* outs[] = {left.data(), right.data()};
    engine.ProcessStereo(ins, outs, block);
    for (int i = 0; i < block; ++i) {
      finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
      peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    done += block;
    position += block;
  }
  EXPECT_TRUE(finite);
  EXPECT_LE(peak, bound);
  EXPECT_EQ(counter.Count(), 0u);
  EXPECT_EQ(counter.Locks(), 0u);
}

// With nothing moving, the smoothing is not heard at all: setting every parameter to the value
// it has before every block, and jumping (SnapToTargets) before every block, both render bit
// for bit what the untouched engine renders.
TEST(EngineAutomation, StillSettingsRenderBitForBitWithAndWithoutSmoothing) {
  for (const Config& run : kRuns) {
    const int frames = static_cast<int>(0.1 * run.rate);
    const std::vector<double> input = Noise(frames, 21u, 0.5);
    const std::vector<Setting> settings = {
        {kDrive, 4.0},         {kLowShelfGain, 7.0}, {kMidGain, -5.0}, {kHighShelfGain, 3.0},
        {kHighPassFreq, 60.0}, {kSoftTran, 0.6},     {kPhase, 1.0},    {kMidBypass, 1.0}};
    std::vector<double> renders[3];
    for (int mode = 0; mode < 3; ++mode) {
      EqEngine engine(run.rate);
      SetDefaults(engine);
      for (const Setting& s : settings)
        Set(engine, s.index, s.value);
      std::vector<double>& out = renders[mode];
      out.assign(input.size(), 0.0);
      for (int start = 0; start < frames; start += run.block) {
        if (mode == 1)
          for (const Setting& s : settings)
            Set(engine, s.index, s.value);
        if (mode == 2) engine.SnapToTargets();
        const double* ins[] = {input.data() + start, input.data() + start};
        double* outs[] = {out.data() + start, out.data() + start};
        const int size = std::min(run.block, frames - start);
        run.stereo ? engine.ProcessStereo(ins, outs, size) : engine.ProcessMono(ins, outs, size);
      }
      EXPECT_TRUE(engine.Settled());
    }
    EXPECT_EQ(renders[1], renders[0]) << "the same values again, " << run.rate << " Hz";
    EXPECT_EQ(renders[2], renders[0]) << "jumping every block, " << run.rate << " Hz";
  }
}

// A ramp (and a band's crossfade) has ended 20 ms after the change at every rate and block size;
// values set before a new rate or before SnapToTargets apply at once, with no ramp.
TEST(EngineAutomation, RampsLastTwentyMillisecondsAndJumpsApplyAtOnce) {
  for (const Config& run : kRuns) {
    const auto settledAfter = [&](auto&& change) {
      EqEngine engine(run.rate);
      SetDefaults(engine);
      std::vector<double> in(static_cast<std::size_t>(run.block), 0.1), out(in.size());
      const double* ins[] = {in.data(), in.data()};
      double* outs[] = {out.data(), out.data()};
      engine.ProcessStereo(ins, outs, run.block);
      change(engine);
      int frames = 0;
      do {
        engine.ProcessStereo(ins, outs, run.block);
        frames += run.block;
      } while (!engine.Settled() && frames < run.rate);
      return frames;
    };
    const int ramp = settledAfter([](EqEngine& e) {
      Set(e, kMidFreq, 0.3);
      Set(e, kOutput, 6.0);
      Set(e, kLowShelfBypass, 1.0);
    });
    const int length = static_cast<int>(std::lround(0.02 * run.rate));
    EXPECT_GE(ramp, length) << run.rate << " Hz, blocks of " << run.block;
    EXPECT_LE(ramp, length + run.block + 4) << run.rate << " Hz, blocks of " << run.block;
    const int jump = settledAfter([](EqEngine& e) {
      Set(e, kMidFreq, 0.3);
      Set(e, kOutput, 6.0);
      e.SnapToTargets();
    });
    EXPECT_EQ(jump, run.block);
    const int newRate = settledAfter([&](EqEngine& e) {
      Set(e, kHighPassFreq, 400.0);
      e.SetSampleRate(run.rate);
    });
    EXPECT_EQ(newRate, run.block);
  }
}

} // namespace
