/*
 * Exercises a whole plug-in instance: its description and parameter table, the audio it renders,
 * and how rates, presets and parameter changes reach the engine. A typical test makes an instance,
 * sets plain values, renders blocks and compares levels, samples or the filter stages' states. A
 * sampling rate takes effect with the Reset that follows it, and a change made during playback
 * glides, so tests that measure a level leave out the start of the signal or render a block in
 * between.
 */
#include "equaliser/Korvel.h"

#include "AllocationCounter.h"
#include "KorvelTestSupport.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqEngine.h"
#include "presets/PWPresetsManager.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using korvel::test::KorvelTest;
using korvel::test::PlainValues;
using korvel::test::Render;
using korvel::test::SetPlain;
using korvel::test::StageStates;
using korvel::test::StereoBlock;

// The right channel is the left one negated, so that swapped channels would show. The phase starts
// at zero on each call; blocks from separate calls do not join into one continuous tone.
StereoBlock Sine(int frames, double hz, double rate, double amplitude = 0.5) {
  StereoBlock block;
  for (int i = 0; i < frames; ++i) {
    const float v = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
    block.left.push_back(v);
    block.right.push_back(-v);
  }
  return block;
}

// Measures from sample `from` on, which leaves out the stretch where the filters settle. `from`
// must be below v.size(), as the sum is divided by the number of samples left.
double Rms(const std::vector<float>& v, std::size_t from) {
  double sum = 0.0;
  for (std::size_t i = from; i < v.size(); ++i)
    sum += double(v[i]) * v[i];
  return std::sqrt(sum / double(v.size() - from));
}

TEST_F(KorvelTest, DescribesItselfToTheCore) {
  auto plug = Make();
  ASSERT_NE(plug, nullptr);
  EXPECT_STREQ(plug->EffectName(), "Korvel");
  EXPECT_STREQ(plug->ProductName(), "");
  EXPECT_STREQ(plug->MakerName(), "Pellwick");
  EXPECT_EQ(plug->VersionNumber(false), 0x030200);
  EXPECT_EQ(plug->UniqueId(), 0x4B6F7276u); // 'Korv'
  EXPECT_EQ(plug->MakerId(), 0x5077636Bu);  // 'Pwck'
  EXPECT_EQ(plug->ParameterCount(), 16);
  EXPECT_EQ(plug->InputCount(), 2);
  EXPECT_EQ(plug->OutputCount(), 2);
  // KorvelBypassTest measures the processed path's delay that this latency stands for.
  EXPECT_EQ(plug->LatencySamples(), Korvel::kLatencySamples);
  ASSERT_NE(plug->GetBypassDelay(), nullptr);
  // The bypass delay must equal the reported latency. Otherwise a host that compensates for the
  // latency would hear the signal shift in time whenever Bypass is switched.
  EXPECT_EQ(plug->GetBypassDelay()->Delay(), static_cast<std::uint32_t>(Korvel::kLatencySamples));
  EXPECT_EQ(plug->EngineSampleRate(), 44100);
  // The last step of construction stores the initial state in the one preset slot.
  ASSERT_EQ(plug->PresetCount(), 1);
  EXPECT_TRUE(plug->GetPresetSlot(0)->initialised);
  EXPECT_EQ(plug->GetPresetSlot(0)->name, "User preset");
}

// One expected parameter; its position in the array below is the parameter's index.
struct ParameterRow {
  const char* name;
  ParameterKind kind;
  double defaultValue, minValue, maxValue, step;
  const char* label;
  int precision;
};

TEST_F(KorvelTest, DefinesTheParameterTable) {
  using K = ParameterKind;
  // Written out by hand rather than taken from kKorvelParameters, so an unintended edit of that
  // table fails here. The order matters too, because saved states and presets store values by
  // index.
  const ParameterRow rows[] = {
      {"Drive", K::Double, 0, -12, 12, 0.1, "dB", 1},
      {"Low Shelf Freq", K::Double, 155, 10, 300, 1, "Hz", 0},
      {"Low Shelf Gain", K::Double, 0, -12, 12, 0.1, "dB", 1},
      {"Mid Freq", K::Double, 4.1, 0.3, 8, 0.1, "kHz", 1},
      {"Mid Gain", K::Double, 0, -12, 12, 0.1, "dB", 1},
      {"High Shelf Freq", K::Double, 11, 6, 16, 0.1, "kHz", 1},
      {"High Shelf Gain", K::Double, 0, -12, 12, 0.1, "dB", 1},
      {"High Pass Freq", K::Double, 5, 5, 1000, 1, "Hz", 0},
      {"Phase", K::Bool, 0, 0, 1, 1, "", 0},
      {"Bypass", K::Bool, 0, 0, 1, 1, "", 0},
      {"Low Shelf bypass", K::Bool, 0, 0, 1, 1, "", 0},
      {"Mid bypass", K::Bool, 0, 0, 1, 1, "", 0},
      {"High Shelf bypass", K::Bool, 0, 0, 1, 1, "", 0},
      {"High Pass bypass", K::Bool, 0, 0, 1, 1, "", 0},
      {"Output", K::Double, 0, -12, 12, 0.1, "dB", 1},
      {"Soft Tran", K::Double, 0, 0, 1, 0.1, "", 1},
  };
  auto plug = Make();
  // Asserted because the loop below counts by the plug-in's parameters and would otherwise run
  // past the end of rows.
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(plug->ParameterCount()));
  for (int i = 0; i < plug->ParameterCount(); ++i) {
    const ParameterRow& row = rows[i];
    const IPlugParameter& p = *plug->GetParameter(i);
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(p.Name(), row.name);
    EXPECT_EQ(p.Kind(), row.kind);
    EXPECT_DOUBLE_EQ(p.DefaultValue(), row.defaultValue);
    EXPECT_DOUBLE_EQ(p.Value(), row.defaultValue);
    EXPECT_DOUBLE_EQ(p.MinValue(), row.minValue);
    EXPECT_DOUBLE_EQ(p.MaxValue(), row.maxValue);
    EXPECT_DOUBLE_EQ(p.Step(), row.step);
    EXPECT_DOUBLE_EQ(p.Shape(), 1.0);
    EXPECT_STREQ(p.Label(), row.label);
    EXPECT_EQ(p.DisplayPrecision(), row.precision);
    EXPECT_EQ(p.HertzDisplay(), i == Korvel::kMidFreq);
    EXPECT_TRUE(p.CanAutomate());
    if (row.kind == K::Bool) {
      EXPECT_EQ(p.DisplayTextCount(), 4);
      // Starts at a value that neither switch position has, so a lookup that left it unset would
      // be noticed.
      int value = -1;
      EXPECT_TRUE(p.ValueForDisplayText("On", &value));
      EXPECT_EQ(value, 1);
      EXPECT_EQ(p.FormatValue(1.0, false, true), "on");
      EXPECT_EQ(p.FormatValue(0.0, false, true), "off");
      EXPECT_STREQ(p.UnitLabel(), "");
    } else {
      EXPECT_EQ(p.DisplayTextCount(), 0);
    }
  }
}

// The plug-in's parameters are the table's records, which the bindings and the editor read: a
// record that disagreed would give a host another range or unit than the plug-in uses.
TEST_F(KorvelTest, ParametersAreTheTablesRecords) {
  auto plug = Make();
  ASSERT_EQ(kKorvelParameters.size(), static_cast<std::size_t>(plug->ParameterCount()));
  const std::vector<int> frequencies = {Korvel::kLowShelfFreq, Korvel::kMidFreq,
                                        Korvel::kHighShelfFreq, Korvel::kHighPassFreq};
  for (const ParameterRecord& record : kKorvelParameters) {
    SCOPED_TRACE(record.name);
    const IPlugParameter* p = plug->GetParameter(record.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->Name(), record.name);
    EXPECT_EQ(p->Kind(), record.kind);
    // Exact comparison, unlike the hand-written table's test: the parameter must hold the very
    // number that stands in the record.
    EXPECT_EQ(p->DefaultValue(), record.defaultValue);
    EXPECT_EQ(p->MinValue(), record.minValue);
    EXPECT_EQ(p->MaxValue(), record.maxValue);
    EXPECT_EQ(p->Step(), record.step);
    EXPECT_EQ(p->Shape(), record.shape);
    EXPECT_STREQ(p->Label(), record.unit);
    EXPECT_EQ(p->HertzDisplay(), record.hertzDisplay);
    // Host ids count from 1, so Drive with index 0 has the id "1".
    EXPECT_EQ(record.hostId, std::to_string(record.index + 1));
    EXPECT_EQ(record.logarithmic,
              std::find(frequencies.begin(), frequencies.end(), record.index) != frequencies.end());
    EXPECT_NE(*record.group, '\0');
  }
}

TEST_F(KorvelTest, ShowsMidFreqInHertzBelowOneKilohertz) {
  auto plug = Make();
  IPlugParameter& mid = *plug->GetParameter(Korvel::kMidFreq);
  const struct {
    double value;
    const char* text;
    const char* unit;
  } cases[] = {{0.5, "500", "Hz"}, {0.3, "300", "Hz"}, {1.2, "1.2", "kHz"}, {4.1, "4.1", "kHz"}};
  for (const auto& c : cases) {
    // UnitLabel takes no value and goes by the parameter's current one, so the value has to be set
    // before text and unit are compared. 0.5 kHz then shows as "500" with "Hz", 1.2 as "1.2" with
    // "kHz".
    mid.SetValue(c.value);
    EXPECT_EQ(mid.FormatValue(c.value, false, true), c.text) << c.value;
    EXPECT_STREQ(mid.UnitLabel(), c.unit) << c.value;
  }
  EXPECT_EQ(plug->GetParameter(Korvel::kDrive)->FormatValue(-3.5, false, true), "-3.5");
  EXPECT_EQ(plug->GetParameter(Korvel::kLowShelfFreq)->FormatValue(155.0, false, true), "155");
}

// Before this was mended, the engine kept its construction values (drive gain 0) until a host
// sent every parameter, so a fresh instance was silent.
TEST_F(KorvelTest, AFreshInstanceSoundsAsItsParametersSay) {
  auto plug = Make();
  const StereoBlock in = Sine(1024, 1000.0, 44100.0);
  const StereoBlock out = Render(*plug, in);
  // Flat bands and 0 dB gains: the 1 kHz tone comes out within a dB of its input level
  // (the saturation branch at 0 dB drive adds a little).
  for (const double ratio :
       {Rms(out.left, 256) / Rms(in.left, 256), Rms(out.right, 256) / Rms(in.right, 256)}) {
    // The bounds are about -1 dB and +1 dB: 20 log10(0.89) = -1.01 and 20 log10(1.12) = 0.98.
    EXPECT_GT(ratio, 0.89);
    EXPECT_LT(ratio, 1.12);
  }
}

TEST_F(KorvelTest, ParameterChangesReachTheEngine) {
  auto plug = Make();
  const StereoBlock in = Sine(1024, 1000.0, 44100.0);
  const double level = Rms(Render(*plug, in).left, 256);
  SetPlain(*plug, Korvel::kOutput, -12.0);
  // At 44100 Hz those 20 ms are 882 samples, so this block of 1024 contains the whole glide and
  // the next one has a steady level.
  Render(*plug, in); // the engine glides to the new gain over 20 ms
  const double quieter = Rms(Render(*plug, in).left, 256);
  EXPECT_NEAR(20.0 * std::log10(quieter / level), -12.0, 0.1);
}

// "Drive" sets the input gain and the saturation mix (0.075 x its normalized value) together.
// With "Output" undoing the gain, a small tone comes out at (1 - mix) + mix x 3 / 1.9, the
// saturation branch's slope around zero.
TEST_F(KorvelTest, DriveSetsTheInputGainAndTheSaturationMix) {
  constexpr double kRate = 48000.0;
  constexpr int kFrames = 48000;
  const struct { double drive, mix; } cases[] = {{-12.0, 0.0}, {0.0, 0.0375}, {12.0, 0.075}};
  for (const auto& c : cases) {
    auto plug = Make();
    // Rate and Reset come before the parameters, so the engine already runs at 48 kHz when they
    // are set.
    plug->SetSamplingRate(kRate);
    plug->Reset();
    SetPlain(*plug, Korvel::kDrive, c.drive);
    SetPlain(*plug, Korvel::kOutput, -c.drive);
    // The tiny amplitude keeps the saturation curve on its straight part around zero, even after
    // 12 dB of input gain; a louder tone would be compressed and miss the expected slope.
    const StereoBlock in = Sine(kFrames, 1000.0, kRate, 1e-4);
    const StereoBlock out = Render(*plug, in);
    // The second half holds whole cycles, long after the high-pass has settled.
    const double gain = Rms(out.left, kFrames / 2) / Rms(in.left, kFrames / 2);
    // The expected gain is 1 at -12 dB, where the mix is 0. At 0 dB it is 0.9625 + 0.0375 x 1.579
    // = 1.0217, and at 12 dB 0.925 + 0.075 x 1.579 = 1.0434. The steps of about 0.02 are well
    // above the tolerance.
    EXPECT_NEAR(gain, (1.0 - c.mix) + c.mix * 3.0 / 1.9, 1e-3) << "drive " << c.drive;
  }
}

TEST_F(KorvelTest, BypassPassesTheInputDelayedAndFreezesTheEngine) {
  auto plug = Make();
  Render(*plug, Sine(256, 300.0, 44100.0)); // the engine's states are now in motion
  SetPlain(*plug, Korvel::kBypass, 1.0);
  // The switch itself reads as on before any block has run; the fade only begins with the next
  // one.
  ASSERT_TRUE(plug->Engine().IsBypassed());
  Render(*plug, Sine(1024, 300.0, 44100.0)); // longer than the crossfade
  // Taken after the fade has ended, because the engine goes on running while its output is still
  // part of the mix.
  const std::vector<double> frozen = StageStates(plug->Engine());

  // Counts from 1, so no ramp sample can be mistaken for silence, and whole numbers this small are
  // exact in float, which allows comparing with EXPECT_EQ.
  StereoBlock ramp;
  for (int i = 1; i <= 64; ++i) {
    ramp.left.push_back(static_cast<float>(i));
    ramp.right.push_back(static_cast<float>(-i));
  }
  const StereoBlock first = Render(*plug, ramp);
  const StereoBlock second = Render(*plug, ramp);
  EXPECT_EQ(StageStates(plug->Engine()), frozen);
  constexpr std::size_t kLatency = Korvel::kLatencySamples;
  // The first kLatency samples are left out: they are still the end of the sine from the block
  // before.
  for (std::size_t i = kLatency; i < 64; ++i) {
    EXPECT_EQ(first.left[i], ramp.left[i - kLatency]) << i;
    EXPECT_EQ(first.right[i], ramp.right[i - kLatency]) << i;
  }
  // The delay line carries over into the next block.
  for (std::size_t i = 0; i < kLatency; ++i) {
    // With a latency of 3, for example, the second block starts with 62, 63, 64, the end of the
    // first ramp.
    EXPECT_EQ(second.left[i], ramp.left[64 - kLatency + i]) << i;
    EXPECT_EQ(second.right[i], ramp.right[64 - kLatency + i]) << i;
  }

  SetPlain(*plug, Korvel::kBypass, 0.0);
  Render(*plug, ramp);
  EXPECT_NE(StageStates(plug->Engine()), frozen);
}

TEST_F(KorvelTest, WithOneInputOnlyChannelZeroIsProcessed) {
  auto plug = Make();
  // Disconnects one input, starting at channel 1, so the plug-in runs in mono.
  plug->ConnectInputs(1, 1, false);
  // The right input is not silent, so processing it would move its filter states, and the 7.0 in
  // the right output shows whether anything was written there.
  std::vector<double> left(256), right(256, 0.75), outLeft(256, 0.0), outRight(256, 7.0);
  for (std::size_t i = 0; i < left.size(); ++i)
    left[i] = 0.5 * std::sin(0.1 * double(i));
  double* inputs[] = {left.data(), right.data()};
  double* outputs[] = {outLeft.data(), outRight.data()};
  plug->ProcessDouble(inputs, outputs, 256);

  EXPECT_EQ(outRight, std::vector<double>(256, 7.0));
  double energy = 0.0;
  for (double v : outLeft)
    energy += v * v;
  // A sine of amplitude 0.5 over 256 samples has an energy of about 32, so 1.0 only tells sound
  // from near silence.
  EXPECT_GT(energy, 1.0);
  // Stage takes the channel first, then the position in the chain. Channel 1 must still hold its
  // zero states, while both stages of channel 0 have moved.
  for (int position = 0; position < 2; ++position) {
    for (double state : plug->Engine().Stage(1, position).SignalState())
      EXPECT_EQ(state, 0.0);
    bool leftMoved = false;
    for (double state : plug->Engine().Stage(0, position).SignalState())
      leftMoved |= state != 0.0;
    EXPECT_TRUE(leftMoved);
  }
}

TEST_F(KorvelTest, ResetFollowsTheHostRateInWholeHertz) {
  auto plug = Make();
  plug->SetSamplingRate(48000.0);
  plug->Reset();
  EXPECT_EQ(plug->EngineSampleRate(), 48000);
  // The filter stages run at four times the host rate: 4 x 48000 = 192000.
  EXPECT_DOUBLE_EQ(plug->Engine().Stage(0, 0).SampleRate(), 192000.0);

  Render(*plug, Sine(512, 100.0, 48000.0));
  const std::vector<double> states = StageStates(plug->Engine());
  plug->Reset(); // same rate: nothing to do
  // A Reset at an unchanged rate must keep the filter states; clearing them would cut off the
  // sound that is still ringing.
  EXPECT_EQ(StageStates(plug->Engine()), states);
  EXPECT_DOUBLE_EQ(plug->Engine().Stage(1, 1).SampleRate(), 192000.0);

  plug->SetSamplingRate(88200.9);
  plug->Reset();
  // The fraction is dropped, not rounded, and the stages follow the whole number: 4 x 88200 =
  // 352800.
  EXPECT_EQ(plug->EngineSampleRate(), 88200);
  EXPECT_DOUBLE_EQ(plug->Engine().Stage(1, 1).SampleRate(), 352800.0);
  EXPECT_DOUBLE_EQ(plug->Engine().OversampledRate(), 352800.0);

  // Rates no engine can run at leave it where it was.
  for (double unusable : {0.0, -48000.0, 0.5, double(NAN), double(INFINITY), 1e12}) {
    plug->SetSamplingRate(unusable);
    plug->Reset();
    EXPECT_EQ(plug->EngineSampleRate(), 88200) << unusable;
  }
}

// Below 12 Hz the DC blocker's recursion grows without bound (its coefficient falls below -1):
// the output was NaN and infinities. There the plug-in passes its input through, delayed; from
// 12 Hz up the engine runs, and settings that load every stage stay finite.
TEST_F(KorvelTest, EveryRateGivesFiniteOutputAndLowRatesPassTheInputThrough) {
  StereoBlock noise;
  for (int i = 0; i < 4096; ++i) {
    noise.left.push_back(static_cast<float>(0.9 * std::sin(0.37 * i * i)));
    noise.right.push_back(static_cast<float>(0.9 * std::cos(1.1 * i)));
  }
  for (const double rate : {1.0, 2.0, 5.0, 11.0, 11.9, 12.0, 13.0, 20.0, 100.0, 8000.0}) {
    auto plug = Make();
    plug->SetSamplingRate(rate);
    plug->Reset();
    // Set at every rate, including those below 12 Hz, where none of these gains may reach the
    // output.
    for (const auto& [index, value] : {std::pair{Korvel::kDrive, 12.0},
                                       {Korvel::kLowShelfGain, 12.0},
                                       {Korvel::kMidGain, -12.0},
                                       {Korvel::kHighShelfGain, 12.0},
                                       {Korvel::kHighPassFreq, 1000.0},
                                       {Korvel::kSoftTran, 1.0}})
      SetPlain(*plug, index, value);
    const StereoBlock out = Render(*plug, noise);
    bool finite = true, delayedInput = true;
    constexpr std::size_t kDelay = Korvel::kLatencySamples;
    // The results are gathered in two flags and checked after the loop, so a bad rate gives one
    // message instead of thousands.
    for (std::size_t i = 0; i < noise.left.size(); ++i) {
      finite &= std::isfinite(out.left[i]) && std::isfinite(out.right[i]);
      const float left = i < kDelay ? 0.0f : noise.left[i - kDelay];
      const float right = i < kDelay ? 0.0f : noise.right[i - kDelay];
      delayedInput &= out.left[i] == left && out.right[i] == right;
    }
    EXPECT_TRUE(finite) << rate << " Hz";
    // 11.9 Hz runs the engine at 11 Hz: the plug-in follows the host rate in whole hertz.
    EXPECT_EQ(delayedInput, rate < 12.0) << rate << " Hz";
  }
}

// The audio thread must not allocate: processed, mono and bypassed blocks, and a parameter
// change arriving between blocks.
TEST_F(KorvelTest, ProcessingAllocatesNothing) {
  auto plug = Make();
  const StereoBlock in = Sine(1024, 440.0, 44100.0);
  // All buffers exist before the counter does. The loop binds them itself instead of calling
  // Render, which returns newly built vectors.
  StereoBlock out{std::vector<float>(1024), std::vector<float>(1024)};
  const float* inputs[] = {in.left.data(), in.right.data()};
  float* outputs[] = {out.left.data(), out.right.data()};

  korvel::test::AllocationCounter counter;
  // The second pass switches Bypass on and moves Mid Gain from -6 to 6 dB, so its first block
  // covers the crossfade as well as the glide.
  for (const bool bypass : {false, true}) {
    SetPlain(*plug, Korvel::kBypass, bypass ? 1.0 : 0.0);
    SetPlain(*plug, Korvel::kMidGain, bypass ? 6.0 : -6.0);
    for (const int channels : {2, 1}) {
      plug->ConnectInputs(1, 1, channels == 2);
      plug->BindInputBuffers(0, 2, inputs, 1024);
      plug->BindOutputBuffers(0, 2, outputs);
      plug->RunProcessing(1024);
    }
  }
  EXPECT_EQ(counter.Count(), 0u);
  // Guards against passing for the wrong reason: the last block must have produced sound, not
  // merely have returned early.
  EXPECT_NE(out.left[512], 0.0f);
}

TEST_F(KorvelTest, FirstUseWritesTheDefaultPresetFromTheParameterTable) {
  auto plug = Make();
  std::ifstream file(presetsFolder / "Default.pwp", std::ios::binary);
  const std::string content(std::istreambuf_iterator<char>(file), {});
  // The name and two notes come first, then the sixteen values, normalized to 0..1 in index order
  // and each followed by a comma. Mid Freq, for instance, is (4.1 - 0.3) / (8 - 0.3) = 0.493506,
  // and High Pass Freq, whose default is its minimum, gives 0.
  EXPECT_EQ(content, "Default,unused,unused,0.5,0.5,0.5,0.493506,0.5,0.5,0.5,0,0,0,0,0,0,0,0.5,0,");
  EXPECT_EQ(plug->PresetsManager().GetCurrentPresetName(), "Default");
  EXPECT_EQ(plug->PresetsManager().PresetNames(), std::vector<std::string>{"Default"});
}

TEST_F(KorvelTest, ApplyingAPresetSetsTheEngine) {
  auto plug = Make();
  PresetData preset = plug->PresetsManager().CapturePreset("Loud");
  // Preset values are normalized, and for a switch 1.0 means on in both forms.
  preset.values[Korvel::kBypass] = 1.0;
  plug->PresetsManager().ApplyPreset(preset, true);
  // No block has been rendered, so applying the preset must itself pass the switch on to the
  // engine.
  EXPECT_TRUE(plug->Engine().IsBypassed());
  EXPECT_DOUBLE_EQ(PlainValues(*plug)[Korvel::kBypass], 1.0);
}

} // namespace
