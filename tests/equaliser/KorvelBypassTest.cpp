// The latency the plug-in reports, and the "Bypass" switch that plays the input delayed by it.

#include "KorvelTestSupport.h"
#include "presets/PWPresetsManager.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <vector>

namespace {

using korvel::test::KorvelTest;
using korvel::test::Render;
using korvel::test::SetPlain;
using korvel::test::StereoBlock;

constexpr double kRates[] = {44100.0, 48000.0, 96000.0};

std::unique_ptr<Korvel> AtRate(std::unique_ptr<Korvel> plug, double rate) {
  plug->SetSamplingRate(rate);
  plug->Reset();
  return plug;
}

// The left channel's response to a unit impulse, rendered in blocks of 1024 frames.
std::vector<double> ImpulseResponse(Korvel& plug, int blocks) {
  std::vector<double> response;
  for (int b = 0; b < blocks; ++b) {
    StereoBlock in{std::vector<float>(1024), std::vector<float>(1024)};
    if (b == 0) in.left[0] = in.right[0] = 1.0f;
    for (float v : Render(plug, in).left)
      response.push_back(v);
  }
  return response;
}

// Group delay in samples of the response h at `hz`: Re(DFT(n h[n]) / DFT(h[n])).
double GroupDelay(const std::vector<double>& h, double hz, double rate) {
  const double w = 2.0 * M_PI * hz / rate;
  std::complex<double> sum, weighted;
  for (std::size_t n = 0; n < h.size(); ++n) {
    const std::complex<double> turn = std::polar(h[n], -w * double(n));
    sum += turn;
    weighted += double(n) * turn;
  }
  return (weighted / sum).real();
}

// Every band flat: shelf and mid gains at 0 dB (their default), the high-pass switched out. The
// saturation branch is taken out too (Drive at -12 dB gives it mix 0): its 15 Hz DC blocker
// lifts the delay below 200 Hz by an amount that depends on the drive, not on the chain. What
// is left is the half-band filters' delay, 3.30 samples at every host rate.
TEST_F(KorvelTest, ReportsTheProcessedPathsGroupDelayAsItsLatency) {
  for (const double rate : kRates) {
    auto plug = AtRate(Make(), rate);
    SetPlain(*plug, Korvel::kHighPassBypass, 1.0);
    SetPlain(*plug, Korvel::kDrive, -12.0);
    SetPlain(*plug, Korvel::kOutput, 12.0);
    const std::vector<double> h = ImpulseResponse(*plug, 16);
    for (const double hz : {100.0, 200.0, 500.0, 1000.0}) {
      const double delay = GroupDelay(h, hz, rate);
      SCOPED_TRACE(testing::Message() << rate << " Hz rate, " << hz << " Hz: " << delay);
      EXPECT_EQ(std::lround(delay), plug->LatencySamples());
      // Flat across the band: one whole number fits it everywhere.
      EXPECT_NEAR(delay, plug->LatencySamples(), 0.35);
    }
  }
}

StereoBlock Noise(int frames, unsigned seed) {
  StereoBlock block;
  unsigned state = seed;
  for (int i = 0; i < frames; ++i) {
    state = state * 1664525u + 1013904223u;
    const float v = static_cast<float>(state >> 8) / float(1 << 24) - 0.5f;
    const float tone = 0.4f * static_cast<float>(std::sin(0.03 * (i + frames * seed)));
    block.left.push_back(tone + 0.2f * v);
    block.right.push_back(-tone + 0.1f * v);
  }
  return block;
}

// `input` delayed by the latency, from the start of the stream of blocks.
float Delayed(const std::vector<StereoBlock>& input, int channel, int block, int frame,
              int frames) {
  const long long at = static_cast<long long>(block) * frames + frame - Korvel::kLatencySamples;
  if (at < 0) return 0.0f;
  const StereoBlock& b = input[static_cast<std::size_t>(at / frames)];
  return (channel == 0 ? b.left : b.right)[static_cast<std::size_t>(at % frames)];
}

// Switching on fades from the processed signal to the delayed input, switching off fades back;
// outside the fades the output is exactly the one or the other. A reference instance that never
// bypasses is fed the blocks the engine ran on (it stands still while wholly bypassed).
TEST_F(KorvelTest, BypassCrossfadesBetweenProcessedAndDelayedInput) {
  constexpr int kFrames = 512;
  constexpr int kOn = 4, kOff = 10, kBlocks = 14;
  ASSERT_GE(Korvel::kBypassFadeSeconds, 0.002);
  ASSERT_LE(Korvel::kBypassFadeSeconds, 0.010);
  for (const double rate : kRates) {
    for (const int channels : {2, 1}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
      const int fade = static_cast<int>(std::lround(rate * Korvel::kBypassFadeSeconds));
      ASSERT_LT(fade, kFrames);
      auto plug = AtRate(Make(), rate);
      auto reference = AtRate(Make(), rate);
      for (Korvel* p : {plug.get(), reference.get()}) {
        SetPlain(*p, Korvel::kMidGain, 9.0); // processed and delayed clearly differ
        p->ConnectInputs(1, 1, channels == 2);
      }
      std::vector<StereoBlock> input;
      for (int b = 0; b < kBlocks; ++b)
        input.push_back(Noise(kFrames, static_cast<unsigned>(b + 1)));

      for (int b = 0; b < kBlocks; ++b) {
        if (b == kOn || b == kOff) SetPlain(*plug, Korvel::kBypass, b == kOn ? 1.0 : 0.0);
        const StereoBlock out = Render(*plug, input[b]);
        const bool engineRan = b <= kOn || b >= kOff;
        const StereoBlock processed = engineRan ? Render(*reference, input[b]) : StereoBlock{};
        for (int c = 0; c < channels; ++c) {
          const std::vector<float>& got = c == 0 ? out.left : out.right;
          for (int i = 0; i < kFrames; ++i) {
            const float delayed = Delayed(input, c, b, i, kFrames);
            const float engine = engineRan ? (c == 0 ? processed.left : processed.right)[i] : 0;
            // The bypassed share after this sample's step of the fade.
            double bypassedShare = b > kOn && b < kOff ? 1.0 : 0.0;
            if (b == kOn) bypassedShare = std::min(1.0, (i + 1.0) / fade);
            if (b == kOff) bypassedShare = std::max(0.0, 1.0 - (i + 1.0) / fade);
            SCOPED_TRACE(testing::Message() << "block " << b << " frame " << i);
            if (bypassedShare == 1.0)
              ASSERT_EQ(got[i], delayed);
            else if (bypassedShare == 0.0)
              ASSERT_EQ(got[i], engine);
            else
              ASSERT_NEAR(got[i], (1.0 - bypassedShare) * engine + bypassedShare * delayed, 1e-6);
          }
        }
      }
    }
  }
}

// A "Bypass" on before the first block plays the delayed input from the first sample.
TEST_F(KorvelTest, BypassOnAtTheStartPlaysTheDelayedInputWithoutAFade) {
  auto plug = Make();
  SetPlain(*plug, Korvel::kBypass, 1.0);
  const std::vector<StereoBlock> input{Noise(256, 7)};
  const StereoBlock out = Render(*plug, input[0]);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(out.left[i], Delayed(input, 0, 0, i, 256)) << i;
    ASSERT_EQ(out.right[i], Delayed(input, 1, 0, i, 256)) << i;
  }
}

// A preset applied while audio runs is heard at once: one that turns "Bypass" on plays the
// delayed input from the next block's first sample, with no fade.
TEST_F(KorvelTest, APresetAppliedWhileAudioRunsIsHeardFromTheNextBlock) {
  auto plug = Make();
  SetPlain(*plug, Korvel::kMidGain, 9.0);
  const std::vector<StereoBlock> input{Noise(256, 3), Noise(256, 4)};
  Render(*plug, input[0]);
  PresetData preset = plug->PresetsManager().CapturePreset("Off");
  preset.values[Korvel::kBypass] = 1.0;
  plug->PresetsManager().ApplyPreset(preset, true);
  const StereoBlock out = Render(*plug, input[1]);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(out.left[i], Delayed(input, 0, 1, i, 256)) << i;
    ASSERT_EQ(out.right[i], Delayed(input, 1, 1, i, 256)) << i;
  }
}

} // namespace
