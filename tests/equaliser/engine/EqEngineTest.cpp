#include "equaliser/engine/EqEngine.h"

#include "EngineTestSupport.h"
#include "ReferenceEngine.h"

#include <AllocationCounter.h>
#include <BandResponse.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace {

constexpr double kRate = 48000.0;

std::unique_ptr<EqEngine> DefaultEngine(double rate = kRate) {
  auto engine = std::make_unique<EqEngine>(rate);
  SetDefaults(*engine);
  return engine;
}

std::vector<double> Mono(EqEngine& engine, const std::vector<double>& in) {
  std::vector<double> out(in.size());
  const double* ins[] = {in.data()};
  double* outs[] = {out.data()};
  engine.ProcessMono(ins, outs, static_cast<int>(in.size()));
  return out;
}

void Stereo(EqEngine& engine, const std::vector<double>& l, const std::vector<double>& r,
            std::vector<double>& outL, std::vector<double>& outR) {
  outL.assign(l.size(), 0.0);
  outR.assign(r.size(), 0.0);
  const double* ins[] = {l.data(), r.data()};
  double* outs[] = {outL.data(), outR.data()};
  engine.ProcessStereo(ins, outs, static_cast<int>(l.size()));
}

double Db(double ratio) {
  return 20.0 * std::log10(ratio);
}

// Drive -12 dB with Output +12 dB: unity overall and mix 0, so the chain is linear.
void MakeLinear(EqEngine& engine) {
  Set(engine, kDrive, -12.0);
  Set(engine, kOutput, 12.0);
}

struct BandCase {
  const char* name;
  int gainIndex;
  double gainDb;
  double toneHz; // 0 for DC
};

TEST(EqEngine, TwoStagesGiveTheFullBandGain) {
  const BandCase cases[] = {
      {"low shelf boost at DC", kLowShelfGain, 12.0, 0.0},
      {"low shelf cut at DC", kLowShelfGain, -12.0, 0.0},
      {"peak boost at centre", kMidGain, 12.0, 4100.0},
      {"peak cut at centre", kMidGain, -12.0, 4100.0},
  };
  for (const BandCase& c : cases) {
    auto engine = DefaultEngine();
    MakeLinear(*engine);
    Set(*engine, kHighPassBypass, 1.0); // the high-pass would remove DC
    Set(*engine, c.gainIndex, c.gainDb);
    const int n = 96000;
    const auto in = c.toneHz > 0 ? Sine(n, c.toneHz, kRate, 0.1) : std::vector<double>(n, 0.1);
    const auto out = Mono(*engine, in);
    // 0.05 dB covers the oversampler's passband ripple.
    const double level = c.toneHz > 0 ? Amplitude(out, n / 2, n, c.toneHz, kRate) : out.back();
    EXPECT_NEAR(Db(level / 0.1), c.gainDb, 0.05) << c.name;
  }
}

using korvel::test::SetStageParameter;
using korvel::test::StageResponse;

// Every band's per-sample recursion, measured through the whole engine at a
// tone away from its corner, against the response of its difference equation with
// the filters' own (separately checked) coefficients. The other bands sit at
// 0 dB, where they are exactly transparent; the high-pass is bypassed unless
// it is the band under test.
TEST(EqEngine, EveryBandHasTheResponseOfItsDifferenceEquation) {
  constexpr int kNoGain = -1; // the high-pass has no gain parameter
  struct Case {
    const char* name;
    int band, frequencyIndex;
    double frequency;
    int gainIndex;
    double gainDb, toneHz;
  } cases[] = {
      {"low shelf +10 dB at 155 Hz, tone 155 Hz", 0, kLowShelfFreq, 155.0, kLowShelfGain, 10.0,
       155.0},
      {"peak -12 dB at 4.1 kHz, tone 2.5 kHz", 1, kMidFreq, 4.1, kMidGain, -12.0, 2500.0},
      {"high shelf +12 dB at 11 kHz, tone 15 kHz", 2, kHighShelfFreq, 11.0, kHighShelfGain, 12.0,
       15000.0},
      {"high shelf -9 dB at 6 kHz, tone 5 kHz", 2, kHighShelfFreq, 6.0, kHighShelfGain, -9.0,
       5000.0},
      {"high-pass at 1 kHz, tone 1 kHz", 3, kHighPassFreq, 1000.0, kNoGain, 0.0, 1000.0},
      {"high-pass at 400 Hz, tone 150 Hz", 3, kHighPassFreq, 400.0, kNoGain, 0.0, 150.0},
  };
  const double rate = 44100.0;
  for (const Case& c : cases) {
    auto engine = DefaultEngine(rate);
    Set(*engine, kDrive, -12.0); // mix 0 and, with Output +12 dB, unity gain
    Set(*engine, kOutput, 12.0);
    if (c.band != 3) Set(*engine, kHighPassBypass, 1.0);
    Set(*engine, c.frequencyIndex, c.frequency);
    if (c.gainIndex != kNoGain) Set(*engine, c.gainIndex, c.gainDb);
    const double w = 2.0 * M_PI * c.toneHz / (4.0 * rate);
    const double expected = std::abs(StageResponse(engine->Stage(0, 0), c.band, w)) *
                            std::abs(StageResponse(engine->Stage(0, 1), c.band, w));
    const int n = 88200;
    const auto out = Mono(*engine, Sine(n, c.toneHz, rate, 0.1));
    const double measured = Amplitude(out, n / 2, n, c.toneHz, rate) / 0.1;
    EXPECT_NEAR(Db(measured), Db(expected), 0.02) << c.name;
    EXPECT_GT(std::fabs(Db(expected)), 1.0) << c.name; // the tone is where the band acts
  }
}

TEST(EqEngine, SmallSignalGainFollowsDriveAndSaturationMix) {
  struct Case {
    double drive, output, mix;
  } cases[] = {{-12, 12, 0.0}, {0, 0, 0.0375}, {12, -12, 0.075}};
  for (const Case& c : cases) {
    auto engine = DefaultEngine();
    Set(*engine, kDrive, c.drive);
    Set(*engine, kOutput, c.output);
    const int n = 48000;
    const auto out = Mono(*engine, Sine(n, 1000.0, kRate, 1e-4));
    // Around zero the branch has slope 3 / 1.9 and the DC blocker passes 1 kHz.
    const double expected = (1.0 - c.mix) + c.mix * 3.0 / 1.9;
    EXPECT_NEAR(Amplitude(out, n / 2, n, 1000.0, kRate) / 1e-4, expected, 2e-4)
        << "drive " << c.drive;
  }
}

TEST(EqEngine, ConstructionValuesAreSilentUntilDriveIsSet) {
  EqEngine engine(kRate);
  const auto out = Mono(engine, Sine(1024, 440.0, kRate, 0.5));
  EXPECT_EQ(PeakOf(out, 0, 1024), 0.0);
}

TEST(EqEngine, SwitchesAndRates) {
  auto engine = DefaultEngine();
  EXPECT_FALSE(engine->IsBypassed());
  Set(*engine, kBypass, 1.0);
  EXPECT_TRUE(engine->IsBypassed());
  Set(*engine, kBypass, 0.0);
  engine->SetSampleRate(96000.0);
  EXPECT_FALSE(engine->IsBypassed());
  EXPECT_EQ(engine->OversampledRate(), 384000.0);

  // A high shelf at 16 kHz clamps at a host rate of 8 kHz (32 kHz inside) and
  // stays clamped when the rate goes back up.
  Set(*engine, kHighShelfFreq, 16.0);
  engine->SetSampleRate(8000.0);
  EXPECT_EQ(engine->OversampledRate(), 32000.0);
  for (int ch : {0, 1})
    for (int pos : {0, 1}) {
      EXPECT_EQ(engine->Stage(ch, pos).HighShelf().Frequency(), 15999.0);
      EXPECT_EQ(engine->Stage(ch, pos).SampleRate(), 32000.0);
    }
  engine->SetSampleRate(kRate);
  EXPECT_EQ(engine->Stage(1, 1).HighShelf().Frequency(), 15999.0);
  EXPECT_NEAR(engine->ChannelDcBlocker(1).Coef(), 1.0 - 2.0 * M_PI * 15.0 / 192000.0, 1e-15);
  EXPECT_NEAR(engine->Shaper().LoadSettings().mediumCoef, std::exp(-30.0 / 192000.0), 1e-15);
}

// The recursions as written, checked with the Jury conditions on their state matrices: a
// first-order step's feedback inside the unit circle when |f| < 1; a 2 x 2 matrix's eigenvalues
// when |det| < 1 and |trace| < 1 + det. Every frequency parameter is swept over its whole range
// (and the stage's start frequency) with the stage gains at the parameters' limits, 0 and the
// filters' +-20 dB clamp.
bool BandFiltersStable(double hostRate) {
  const auto firstOrder = [](const ShelfCoefficients& c) { return std::fabs(c.feedback) < 1.0; };
  const auto secondOrder = [](const SecondOrderCoefficients& c) {
    // F = [[p, -q], [q, 1 - r]] (u = x - s2)
    const double det = c.p * (1.0 - c.r) + c.q * c.q, trace = c.p + 1.0 - c.r;
    return std::fabs(det) < 1.0 && std::fabs(trace) < 1.0 + det;
  };
  const auto stable = [&](const EqStage& s) {
    return firstOrder(s.LowShelf().Load().coefficients) &&
           firstOrder(s.HighShelf().Load().coefficients) &&
           secondOrder(s.Peak().Load().coefficients) &&
           secondOrder(s.HighPass().Load().coefficients);
  };
  EqStage stage(EqEngine::kOversampling * hostRate);
  if (!stable(stage)) return false;
  constexpr int kSteps = 64;
  for (const double gain : {-40.0, -12.0, 0.0, 12.0, 40.0}) {
    for (const int gainIndex : {kLowShelfGain, kMidGain, kHighShelfGain})
      SetStageParameter(stage, gainIndex, gain);
    for (const int frequencyIndex : {kLowShelfFreq, kMidFreq, kHighShelfFreq, kHighPassFreq}) {
      const ParameterRecord& range = kKorvelParameters[frequencyIndex];
      for (int step = 0; step <= kSteps; ++step) {
        SetStageParameter(stage, frequencyIndex,
                          range.minValue + (range.maxValue - range.minValue) * step / kSteps);
        if (!stable(stage)) return false;
      }
    }
  }
  return true;
}

bool DcBlockerStable(double hostRate) {
  return DcBlocker(15.0, EqEngine::kOversampling * hostRate).Coef() > -1.0;
}

// The lowest supported rate is derived from the coefficient formulas; this holds it to the
// coefficients the filters actually compute. Quarter-hertz steps bracket both limits: the
// band filters' at 0.5 Hz and the DC blocker's at 15 pi / 4 = 11.78 Hz.
TEST(EqEngine, SupportsExactlyTheRatesEveryFilterIsStableAt) {
  for (double hostRate = 0.25; hostRate <= 40.0; hostRate += 0.25) {
    EXPECT_EQ(BandFiltersStable(hostRate), hostRate > 0.5) << hostRate;
    EXPECT_EQ(DcBlockerStable(hostRate), hostRate > 15.0 * M_PI / 4.0) << hostRate;
    EXPECT_EQ(EqEngine::SupportsSampleRate(hostRate),
              BandFiltersStable(hostRate) && DcBlockerStable(hostRate))
        << hostRate;
  }
  for (const double hostRate : {8000.0, 44100.0, 192000.0, 768000.0}) {
    EXPECT_TRUE(BandFiltersStable(hostRate) && DcBlockerStable(hostRate)) << hostRate;
    EXPECT_TRUE(EqEngine::SupportsSampleRate(hostRate)) << hostRate;
  }
  // The plug-in runs the engine at whole hertz: 11.9 Hz would run it at 11.
  EXPECT_FALSE(EqEngine::SupportsSampleRate(11.0));
  EXPECT_FALSE(EqEngine::SupportsSampleRate(11.9));
  EXPECT_TRUE(EqEngine::SupportsSampleRate(12.0));
  for (const double unusable : {0.0, -48000.0, double(NAN), double(INFINITY), -double(INFINITY)})
    EXPECT_FALSE(EqEngine::SupportsSampleRate(unusable)) << unusable;
}

// The plug-in changes parameters from the host's thread, the editor's and
// while loading a state. Two setters released at the same moment, one moving
// the Mid frequency and one its gain: without mutual exclusion each can
// compute coefficients from the other's old value and leave the filter with
// coefficients for a setting it does not have.
TEST(EqEngine, ConcurrentSettersLeaveConsistentCoefficients) {
  auto engine = DefaultEngine();
  const double frequencies[] = {0.5, 7.5}, gains[] = {-11.0, 11.0};
  int inconsistent = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const double frequency = frequencies[trial % 2], gain = gains[(trial / 2) % 2];
    std::atomic<int> waiting{2};
    auto release = [&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
    };
    std::thread first([&] {
      release();
      Set(*engine, kMidFreq, frequency);
    });
    std::thread second([&] {
      release();
      Set(*engine, kMidGain, gain);
    });
    first.join();
    second.join();
    EqStage expected(4 * kRate);
    SetStageParameter(expected, kMidFreq, frequency);
    SetStageParameter(expected, kMidGain, gain);
    const auto want = expected.Peak().Load();
    const auto got = engine->Stage(1, 1).Peak().Load();
    if (std::memcmp(&got, &want, sizeof got) != 0) ++inconsistent;
  }
  EXPECT_EQ(inconsistent, 0);
}

// Bit for bit: the coefficient sets are plain structs of doubles.
template <typename Coefficients>
bool SameSet(const Coefficients& a, const Coefficients& b) {
  return std::memcmp(&a, &b, sizeof(Coefficients)) == 0;
}

bool SameFilters(const EqStage& a, const EqStage& b) {
  const EqStage::Bypass x = a.LoadBypass(), y = b.LoadBypass();
  return SameSet(a.LowShelf().Load(), b.LowShelf().Load()) &&
         SameSet(a.Peak().Load(), b.Peak().Load()) &&
         SameSet(a.HighShelf().Load(), b.HighShelf().Load()) &&
         SameSet(a.HighPass().Load(), b.HighPass().Load()) && x.lowShelf == y.lowShelf &&
         x.peak == y.peak && x.highShelf == y.highShelf && x.highPass == y.highPass;
}

// A host automating a few parameters in a loop while the editor sets the same and others: a
// setter that finds the other applying requests leaves its own to it, and none may be lost or
// applied out of order. Each thread ends on values it never set before; afterwards every
// filter has the coefficients of the last value of each parameter (for the Mid band, which
// both set, the last value of one of them), and a lost request leaves an earlier one's.
TEST(EqEngine, ConcurrentSettersApplyEveryParametersLastValue) {
  struct Sequence {
    int index;
    double a, b, last; // alternated, then the last
  };
  const Sequence host[] = {{kLowShelfFreq, 60.0, 300.0, 120.0}, {kLowShelfGain, -9.0, 9.0, 4.5},
                           {kMidFreq, 0.5, 5.0, 2.2},           {kMidGain, -6.0, 6.0, 3.0},
                           {kHighPassFreq, 20.0, 200.0, 90.0},  {kMidBypass, 0.0, 1.0, 1.0}};
  const Sequence editor[] = {{kMidFreq, 0.8, 7.0, 1.4},        {kMidGain, -12.0, 12.0, -7.5},
                             {kHighShelfFreq, 3.0, 12.0, 6.0}, {kHighShelfGain, -4.0, 8.0, -2.0},
                             {kBypass, 1.0, 0.0, 1.0},         {kHighShelfBypass, 0.0, 1.0, 1.0}};
  // The editor's few changes land while the host's loop is busy applying its own.
  const auto run = [](EqEngine& engine, const auto& sequences, int rounds) {
    for (int round = 0; round < rounds; ++round)
      for (const Sequence& s : sequences)
        Set(engine, s.index, round % 2 ? s.b : s.a);
    for (const Sequence& s : sequences)
      Set(engine, s.index, s.last);
  };
  int wrong = 0;
  for (int trial = 0; trial < 200; ++trial) {
    auto engine = DefaultEngine();
    std::atomic<int> waiting{2};
    auto release = [&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
    };
    std::thread first([&] {
      release();
      run(*engine, host, 24);
    });
    std::thread second([&] {
      release();
      run(*engine, editor, 3);
    });
    first.join();
    second.join();
    bool matches = false;
    // The Mid band's last frequency and gain may each come from either thread.
    for (const int frequencyFrom : {0, 1})
      for (const int gainFrom : {0, 1}) {
        EqStage expected(4 * kRate);
        for (int i = 0; i < kParameterCount; ++i)
          SetStageParameter(expected, i, kKorvelParameters[i].defaultValue);
        for (const Sequence& s : host)
          SetStageParameter(expected, s.index, s.last);
        for (const Sequence& s : editor)
          SetStageParameter(expected, s.index, s.last);
        SetStageParameter(expected, kMidFreq, frequencyFrom ? editor[0].last : host[2].last);
        SetStageParameter(expected, kMidGain, gainFrom ? editor[1].last : host[3].last);
        bool all = true;
        for (int channel : {0, 1})
          for (int position : {0, 1})
            all = all && SameFilters(engine->Stage(channel, position), expected);
        matches = matches || all;
      }
    wrong += !matches || !engine->IsBypassed();
  }
  EXPECT_EQ(wrong, 0);
}

// A setter moves the high-pass and the Mid band between two settings while the audio thread
// reads the coefficients, as the kernel does: every set read must be a whole one. A high-pass read
// with its 1 kHz beta and its 5 Hz gamma has a pole at 1.2; a host automating fast enough kept
// such mixes coming until the output overflowed.
TEST(EqEngine, ConcurrentSetterLeavesOnlyWholeCoefficientSetsToRead) {
  auto engine = DefaultEngine();
  const auto settle = [&](bool up) {
    Set(*engine, kHighPassFreq, up ? 1000.0 : 5.0);
    Set(*engine, kMidFreq, up ? 1.0 : 0.3);
    Set(*engine, kMidGain, up ? 12.0 : -12.0);
  };
  const EqStage& stage = engine->Stage(0, 0);
  settle(false);
  const auto lowHp = stage.HighPass().Load();
  settle(true);
  const auto highHp = stage.HighPass().Load();
  std::atomic<bool> stop{false};
  std::thread setter([&] {
    for (int i = 0; !stop.load(); ++i)
      settle(i % 2 == 0);
  });
  int mixed = 0;
  for (int read = 0; read < 1000000; ++read) {
    const auto hp = stage.HighPass().Load();
    const auto pk = stage.Peak().Load();
    const bool hpWhole = SameSet(hp, lowHp) || SameSet(hp, highHp);
    // The peak's frequency and gain are set one after the other; its coefficients must be the
    // design of the setting read with them.
    mixed += !hpWhole || !SameSet(pk.coefficients, PeakFilter::Design(pk.setting));
  }
  stop.store(true);
  setter.join();
  EXPECT_EQ(mixed, 0);
}

TEST(EqEngine, PhaseInvertsTheOutput) {
  const auto in = Noise(8192, 7, 0.5);
  auto plain = DefaultEngine();
  auto inverted = DefaultEngine();
  for (EqEngine* e : {plain.get(), inverted.get()}) {
    MakeLinear(*e);
    Set(*e, kMidGain, 6.0);
  }
  Set(*inverted, kPhase, 1.0);
  const auto a = Mono(*plain, in);
  const auto b = Mono(*inverted, in);
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(a[i], -b[i], 1e-15) << i;
  EXPECT_GT(PeakOf(a, 0, 8192), 0.1);
}

// Every state of one channel's objects, to check what a call touches.
std::vector<double> ChannelState(const EqEngine& e, int ch) {
  std::vector<double> s;
  for (int pos : {0, 1}) {
    const auto st = e.Stage(ch, pos).SignalState();
    s.insert(s.end(), st.begin(), st.end());
  }
  const Oversampler& os = e.ChannelOversampler(ch);
  for (const HalfBandFilter* f : {&os.Up1(), &os.Up2(), &os.Down1(), &os.Down2()}) {
    s.insert(s.end(), f->XState(), f->XState() + 8);
    s.insert(s.end(), f->YState(), f->YState() + 8);
  }
  s.push_back(e.ChannelDcBlocker(ch).X1());
  s.push_back(e.ChannelDcBlocker(ch).Y1());
  return s;
}

std::vector<double> ShaperState(const EqEngine& e) {
  const auto& st = e.Shaper().State();
  return {st.medium, st.fast, st.slow, st.gain};
}

TEST(EqEngine, MonoLeavesTheRightChannelUntouched) {
  auto engine = DefaultEngine();
  Set(*engine, kSoftTran, 1.0);
  std::vector<double> l, r;
  Stereo(*engine, Noise(512, 1, 0.5), Noise(512, 2, 0.5), l, r);
  const auto right = ChannelState(*engine, 1);
  const auto left = ChannelState(*engine, 0);
  Mono(*engine, Noise(2048, 3, 0.5));
  EXPECT_EQ(ChannelState(*engine, 1), right);
  EXPECT_NE(ChannelState(*engine, 0), left);
}

TEST(EqEngine, ZeroFramesDoesNothing) {
  auto engine = DefaultEngine();
  Set(*engine, kSoftTran, 1.0);
  std::vector<double> l, r;
  Stereo(*engine, Noise(512, 1, 0.5), Noise(512, 2, 0.5), l, r);
  const auto left = ChannelState(*engine, 0), right = ChannelState(*engine, 1);
  const auto shaper = ShaperState(*engine);
  std::vector<double> in(4, 0.25), outL(4, 9.0), outR(4, 9.0);
  const double* ins[] = {in.data(), in.data()};
  double* outs[] = {outL.data(), outR.data()};
  engine->ProcessStereo(ins, outs, 0);
  engine->ProcessMono(ins, outs, 0);
  engine->ProcessStereo(ins, outs, -5);
  EXPECT_EQ(outL, std::vector<double>(4, 9.0));
  EXPECT_EQ(outR, std::vector<double>(4, 9.0));
  EXPECT_EQ(ChannelState(*engine, 0), left);
  EXPECT_EQ(ChannelState(*engine, 1), right);
  EXPECT_EQ(ShaperState(*engine), shaper);
}

TEST(EqEngine, IdenticalStereoChannelsGiveIdenticalOutputs) {
  auto engine = DefaultEngine();
  for (int index : {kLowShelfGain, kMidGain, kHighShelfGain})
    Set(*engine, index, 7.5);
  Set(*engine, kDrive, 9.0);
  Set(*engine, kSoftTran, 1.0);
  const auto in = Noise(20000, 11, 0.9);
  std::vector<double> l, r;
  Stereo(*engine, in, in, l, r);
  EXPECT_EQ(l, r);
}

TEST(EqEngine, SilenceKeepsEveryStateAtExactlyZero) {
  auto engine = DefaultEngine();
  for (int index : {kLowShelfGain, kMidGain, kHighShelfGain})
    Set(*engine, index, 12.0);
  Set(*engine, kDrive, 12.0);
  Set(*engine, kSoftTran, 1.0);
  const std::vector<double> silence(30000, 0.0);
  std::vector<double> l, r;
  Stereo(*engine, silence, silence, l, r);
  EXPECT_EQ(l, silence);
  EXPECT_EQ(r, silence);
  for (int ch : {0, 1})
    for (double s : ChannelState(*engine, ch))
      ASSERT_EQ(s, 0.0);
  for (double s : ShaperState(*engine))
    EXPECT_EQ(s, 0.0);
}

// Silence after a signal: the DC blocker and the envelopes, which have no
// flush of their own, decay into the subnormal range and would stay there for
// good (every later sample paying the processor's subnormal penalty).
TEST(EqEngine, LongSilenceAfterASignalLeavesNoSubnormalState) {
  auto engine = DefaultEngine();
  Set(*engine, kSoftTran, 1.0);
  std::vector<double> l, r;
  Stereo(*engine, Noise(48000, 31, 0.5), Noise(48000, 32, 0.5), l, r);
  const std::vector<double> silence(48000, 0.0);
  const unsigned callerMode = _mm_getcsr();
  for (int second = 0; second < 12; ++second)
    Stereo(*engine, silence, silence, l, r);
  EXPECT_EQ(_mm_getcsr(), callerMode); // the host's floating-point mode comes back unchanged
  auto normalOrZero = [](double x) { return std::fpclassify(x) != FP_SUBNORMAL; };
  for (int ch : {0, 1})
    for (double s : ChannelState(*engine, ch))
      ASSERT_PRED1(normalOrZero, s) << "channel " << ch;
  for (double s : ShaperState(*engine))
    EXPECT_PRED1(normalOrZero, s);
  EXPECT_TRUE(std::all_of(l.begin(), l.end(), normalOrZero));
}

TEST(EqEngine, NonFiniteInputIsSilencedAndTheChainRecovers) {
  const double inf = std::numeric_limits<double>::infinity();
  auto in = Noise(4096, 5, 0.5);
  auto clean = in;
  for (int i : {10, 11, 500, 3000})
    clean[i] = 0.0;
  in[10] = std::nan("");
  in[11] = inf;
  in[500] = -inf;
  in[3000] = std::nan("");
  for (EqEngine::Kernel kernel :
       {EqEngine::Kernel::Avx512, EqEngine::Kernel::Avx2, EqEngine::Kernel::Baseline}) {
    auto poisoned = DefaultEngine();
    auto reference = DefaultEngine();
    for (EqEngine* e : {poisoned.get(), reference.get()}) {
      e->SelectKernel(kernel);
      Set(*e, kSoftTran, 0.5);
    }
    std::vector<double> l, r, cl, cr;
    Stereo(*poisoned, in, in, l, r);
    Stereo(*reference, clean, clean, cl, cr);
    EXPECT_EQ(l, cl);
    EXPECT_EQ(r, cr);
    EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](double x) { return std::isfinite(x); }));
    EXPECT_EQ(Mono(*poisoned, in), Mono(*reference, clean)); // and on the mono path
  }
}

TEST(EqEngine, LongBlocksAreProcessedInSlicesWithoutOverrun) {
  const int n = 40000, guard = 64;
  const auto inL = Noise(n, 21, 0.5), inR = Noise(n, 22, 0.5);
  auto whole = DefaultEngine();
  auto pieces = DefaultEngine();
  std::vector<double> outL(n + guard, 7.0), outR(n + guard, 7.0);
  const double* ins[] = {inL.data(), inR.data()};
  double* outs[] = {outL.data(), outR.data()};
  whole->ProcessStereo(ins, outs, n);
  for (int i = n; i < n + guard; ++i) {
    ASSERT_EQ(outL[i], 7.0);
    ASSERT_EQ(outR[i], 7.0);
  }

  std::vector<double> pl(n), pr(n);
  for (int start = 0; start < n; start += 1000) {
    const double* pin[] = {inL.data() + start, inR.data() + start};
    double* pout[] = {pl.data() + start, pr.data() + start};
    pieces->ProcessStereo(pin, pout, std::min(1000, n - start));
  }
  EXPECT_TRUE(std::equal(pl.begin(), pl.end(), outL.begin()));
  EXPECT_TRUE(std::equal(pr.begin(), pr.end(), outR.begin()));
}

TEST(EqEngine, ProcessingInPlaceMatchesSeparateBuffers) {
  auto a = DefaultEngine();
  auto b = DefaultEngine();
  const auto in = Noise(3000, 9, 0.7);
  std::vector<double> l, r;
  Stereo(*a, in, in, l, r);
  std::vector<double> bl = in, br = in;
  double* io[] = {bl.data(), br.data()};
  b->ProcessStereo(io, io, 3000);
  EXPECT_EQ(bl, l);
  EXPECT_EQ(br, r);
}

TEST(EqEngine, ProcessingAllocatesNothing) {
  auto engine = DefaultEngine();
  Set(*engine, kSoftTran, 1.0);
  std::vector<double> l(20000, 0.1), r(20000, -0.1);
  const double* ins[] = {l.data(), r.data()};
  double* outs[] = {l.data(), r.data()};
  korvel::test::AllocationCounter counter;
  engine->ProcessStereo(ins, outs, 20000);
  engine->ProcessMono(ins, outs, 512);
  EXPECT_EQ(counter.Locks(), 0u) << "a process call never waits for a setter";
  Set(*engine, kMidGain, 3.0);
  engine->SetSampleRate(44100.0);
  EXPECT_EQ(counter.Count(), 0u);
}

// Settings for the comparison with the plain evaluation: index/value pairs on
// top of the defaults.
struct Setting {
  const char* name;
  std::vector<std::pair<int, double>> values;
};

const Setting kSettings[] = {
    {"defaults", {}},
    {"boost, cut and Soft Tran",
     {{kDrive, 8.0},
      {kLowShelfFreq, 80.0},
      {kLowShelfGain, 10.0},
      {kMidFreq, 2.2},
      {kMidGain, -9.0},
      {kHighShelfFreq, 7.0},
      {kHighShelfGain, 12.0},
      {kHighPassFreq, 120.0},
      {kSoftTran, 1.0},
      {kOutput, -3.0}}},
    {"half Soft Tran, phase, some bypasses",
     {{kDrive, -5.0},
      {kLowShelfGain, -12.0},
      {kMidGain, 12.0},
      {kPhase, 1.0},
      {kMidBypass, 1.0},
      {kHighPassBypass, 1.0},
      {kSoftTran, 0.4}}},
    {"all bypassed, hot drive",
     {{kDrive, 12.0},
      {kLowShelfBypass, 1.0},
      {kMidBypass, 1.0},
      {kHighShelfBypass, 1.0},
      {kHighPassBypass, 1.0}}},
};

// Three seconds of noise, tones and bursts with silent gaps; block sizes vary.
std::vector<double> TestSignal(uint32_t seed) {
  const int n = 3 * 48000;
  auto v = Noise(n, seed, 0.6);
  const auto tone = Sine(n, 997.0 + seed, kRate, 0.8, seed);
  const auto low = Sine(n, 43.0, kRate, 0.5);
  for (int i = 0; i < n; ++i) {
    if (i < n / 3)
      v[i] += low[i];
    else if (i < 2 * n / 3)
      v[i] = tone[i] * ((i / 4000) % 2 ? 1.0 : 0.02);
    else if ((i / 3000) % 3 == 0)
      v[i] = 0.0;
  }
  return v;
}

const int kBlockSizes[] = {512, 1, 13, 64, 4096, 333, 17000};

class MatchesPlainEvaluation : public ::testing::TestWithParam<EqEngine::Kernel> {
protected:
  void SetUp() override {
    if (!EqEngine::KernelSupported(GetParam())) GTEST_SKIP() << "this processor lacks the kernel";
  }
  // One parameter change, given to the engine and to the plain evaluation alike.
  static void SetBoth(EqEngine& engine, ReferenceEngine& reference, int index, double value) {
    Set(engine, index, value);
    Set(reference, index, value);
  }
  static void SetDefaultsOnBoth(EqEngine& engine, ReferenceEngine& reference) {
    for (int i = 0; i < kParameterCount; ++i)
      SetBoth(engine, reference, i, kKorvelParameters[i].defaultValue);
  }
};

TEST_P(MatchesPlainEvaluation, StereoAndMonoWithin1e12) {
  const auto inL = TestSignal(1), inR = TestSignal(2);
  const int n = static_cast<int>(inL.size());
  for (const Setting& setting : kSettings) {
    EqEngine engine(kRate);
    ReferenceEngine reference(kRate);
    engine.SelectKernel(GetParam());
    SetDefaultsOnBoth(engine, reference);
    for (auto [index, value] : setting.values)
      SetBoth(engine, reference, index, value);
    std::vector<double> outL(n), outR(n), refL(n), refR(n), mono(n), refMono(n);
    int block = 0;
    for (int start = 0; start < n; ++block) {
      const int size = std::min(kBlockSizes[block % 7], n - start);
      const double* ins[] = {inL.data() + start, inR.data() + start};
      double* outs[] = {outL.data() + start, outR.data() + start};
      engine.ProcessStereo(ins, outs, size);
      // The plain evaluation handles at most 16384 frames at a time.
      for (int part = 0; part < size; part += 16384) {
        const int partSize = std::min(16384, size - part);
        reference.ProcessStereo(ins[0] + part, ins[1] + part, refL.data() + start + part,
                                refR.data() + start + part, partSize);
      }
      start += size;
    }
    // Mono continues on the left channel's objects.
    for (int start = 0; start < n; start += 777) {
      const int size = std::min(777, n - start);
      const double* ins[] = {inR.data() + start};
      double* outs[] = {mono.data() + start};
      engine.ProcessMono(ins, outs, size);
      reference.ProcessMono(inR.data() + start, refMono.data() + start, size);
    }
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
      worst = std::max({worst, std::fabs(outL[i] - refL[i]), std::fabs(outR[i] - refR[i]),
                        std::fabs(mono[i] - refMono[i])});
    }
    EXPECT_LE(worst, 1e-12) << setting.name;
    EXPECT_GT(PeakOf(outL, 0, n), 0.1) << setting.name;
  }
}

// Bypass switched on and off during the stream: the kernel must freeze a
// bypassed filter's state and resume from it, as the filters themselves do.
TEST_P(MatchesPlainEvaluation, BypassFreezesAndResumesTheFilterStates) {
  EqEngine engine(kRate);
  ReferenceEngine reference(kRate);
  engine.SelectKernel(GetParam());
  SetDefaultsOnBoth(engine, reference);
  const std::pair<int, double> boosts[] = {
      {kLowShelfGain, 9.0}, {kMidGain, -8.0}, {kHighShelfGain, 10.0}, {kHighPassFreq, 200.0}};
  for (auto [index, value] : boosts)
    SetBoth(engine, reference, index, value);
  const int block = 4800;
  const auto inL = Noise(block, 41, 0.5), inR = Noise(block, 42, 0.5);
  std::vector<double> outL(block), outR(block), refL(block), refR(block);
  // Each row: the four band bypass flags (kLowShelfBypass to kHighPassBypass) for one block.
  const double phases[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 0, 0, 0}};
  for (const auto& flags : phases) {
    for (int f = 0; f < 4; ++f)
      SetBoth(engine, reference, kLowShelfBypass + f, flags[f]);
    engine.SnapToTargets(); // switched at once, as the plain evaluation does
    const auto before = engine.Stage(1, 1).SignalState();
    const double* ins[] = {inL.data(), inR.data()};
    double* outs[] = {outL.data(), outR.data()};
    engine.ProcessStereo(ins, outs, block);
    reference.ProcessStereo(inL.data(), inR.data(), refL.data(), refR.data(), block);
    for (int i = 0; i < block; ++i) {
      ASSERT_NEAR(outL[i], refL[i], 1e-12) << i;
      ASSERT_NEAR(outR[i], refR[i], 1e-12) << i;
    }
    if (flags[0] + flags[1] + flags[2] + flags[3] == 4) {
      EXPECT_EQ(engine.Stage(1, 1).SignalState(), before);
    }
  }
}

// Far below the flush constant, every recursive state must come out as exactly
// zero; this fails if an optimised build folds (r + 1e-18) - 1e-18 away.
TEST_P(MatchesPlainEvaluation, VanishingInputLeavesRecursiveStatesAtZero) {
  EqEngine engine(kRate);
  engine.SelectKernel(GetParam());
  SetDefaults(engine);
  for (int index : {kLowShelfGain, kMidGain, kHighShelfGain})
    Set(engine, index, 6.0);
  const std::vector<double> tiny(4096, 1e-40);
  std::vector<double> l, r;
  Stereo(engine, tiny, tiny, l, r);
  for (int ch : {0, 1}) {
    const Oversampler& os = engine.ChannelOversampler(ch);
    for (const HalfBandFilter* f : {&os.Up1(), &os.Up2(), &os.Down1(), &os.Down2()})
      for (int k = 0; k < 8; ++k)
        ASSERT_EQ(f->YState()[k], 0.0) << "channel " << ch;
    for (int pos : {0, 1}) {
      for (const double state : engine.Stage(ch, pos).SignalState())
        ASSERT_EQ(state, 0.0) << "channel " << ch;
    }
  }
  EXPECT_EQ(engine.ChannelOversampler(0).Up1().XState()[0], 1e-40); // the input did arrive
}

INSTANTIATE_TEST_SUITE_P(Kernels, MatchesPlainEvaluation,
                         ::testing::Values(EqEngine::Kernel::Avx512, EqEngine::Kernel::Avx2,
                                           EqEngine::Kernel::Baseline),
                         [](const auto& info) {
                           switch (info.param) {
                           case EqEngine::Kernel::Avx512:
                             return "Avx512";
                           case EqEngine::Kernel::Avx2:
                             return "Avx2";
                           default:
                             return "Baseline";
                           }
                         });

} // namespace

namespace {

// The lowest supported rate is where the DC blocker's coefficient is still above -1; a whole hertz
// less and it is not. At that rate the chain stays bounded with every parameter at either end.
TEST(EqEngine, SupportsExactlyTheRatesItsFiltersAreStableAt) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double rate : {0.0, -48000.0, 1.0, 11.0, 11.99, std::nan(""), inf, -inf})
    EXPECT_FALSE(EqEngine::SupportsSampleRate(rate)) << rate;
  for (const double rate : {12.0, 22050.0, 44100.0, 48000.0, 768000.0})
    EXPECT_TRUE(EqEngine::SupportsSampleRate(rate)) << rate;
  EXPECT_LE(EqEngine(11.0).ChannelDcBlocker(0).Coef(), -1.0);
  EXPECT_GT(EqEngine(12.0).ChannelDcBlocker(0).Coef(), -1.0);

  const double lowest = 12.0;
  for (const bool atMaximum : {false, true}) {
    EqEngine engine(lowest);
    for (int i = 0; i < kParameterCount; ++i) {
      // Keep the whole-effect bypass off, so the chain itself runs.
      const double value = i == kBypass ? 0.0
                           : atMaximum  ? kKorvelParameters[static_cast<std::size_t>(i)].maxValue
                                        : kKorvelParameters[static_cast<std::size_t>(i)].minValue;
      Set(engine, i, value);
    }
    const std::vector<double> out = Mono(engine, Noise(16384, 7, 1.0));
    // An unstable recursion grows without bound; a stable one stays within its largest gain.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                            [](double s) { return std::isfinite(s) && std::fabs(s) < 1e4; }))
        << (atMaximum ? "maximum" : "minimum") << " peak " << PeakOf(out, 0, 16384);
  }
}

} // namespace
