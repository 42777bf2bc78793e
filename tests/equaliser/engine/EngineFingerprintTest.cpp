// The kernel's output, byte for byte, against fingerprints recorded from an
// earlier build. Speed work on the kernel must leave every bit of it alone;
// the plain-evaluation tests allow 1e-12 and would not notice a reordered sum.
// If a change to the signal path is meant to change the output, the failure
// message lists the new fingerprints to paste into kFingerprints.
#include "DirectFormStage.h"
#include "EngineTestSupport.h"
#include "ReferenceEngine.h"
#include "equaliser/engine/EqEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 24000;

struct Setting {
  const char* name;
  std::vector<std::pair<int, double>> values;
};

// All bands moved, drive up and Soft Tran on; then the same with two bands
// bypassed, which takes the kernel's masked band loop.
const Setting kSettings[] = {
    {"defaults", {}},
    {"boosted-soft-tran",
     {{kDrive, 6.0},
      {kLowShelfGain, 9.0},
      {kMidGain, -7.5},
      {kHighShelfGain, 10.0},
      {kHighPassFreq, 80.0},
      {kSoftTran, 1.0}}},
    {"bypassed-bands",
     {{kDrive, 6.0},
      {kLowShelfGain, 9.0},
      {kMidGain, -7.5},
      {kHighShelfGain, 10.0},
      {kHighPassFreq, 80.0},
      {kLowShelfBypass, 1.0},
      {kHighPassBypass, 1.0},
      {kSoftTran, 0.5}}},
};

// Block sizes: below the pipelines' depth, odd, one kernel chunk, several
// chunks, and a sequence that mixes them, repeated to the end of the input.
const std::pair<const char*, std::vector<int>> kBlocks[] = {
    {"1", {1}},
    {"7", {7}},
    {"512", {512}},
    {"4096", {4096}},
    {"varying", {5, 512, 1, 600, 4096, 33, 2048, 13, 7, 1000}},
};

// Noise and a tone whose level steps every 25 ms (transients for Soft Tran),
// ending in silence.
std::vector<double> Input(int channel) {
  std::vector<double> v = Noise(kFrames, 77u + channel, 0.3);
  const std::vector<double> tone = Sine(kFrames, 220.0 + 110.0 * channel, kRate, 0.5);
  for (int i = 0; i < kFrames; ++i)
    v[i] = i < kFrames * 9 / 10 ? (v[i] + tone[i]) * ((i / 1200) % 2 ? 0.2 : 1.0) : 0.0;
  return v;
}

uint64_t Fnv1a(const std::vector<double>& samples, uint64_t hash = 0xcbf29ce484222325ull) {
  for (double s : samples) {
    unsigned char bytes[sizeof s];
    std::memcpy(bytes, &s, sizeof s);
    for (unsigned char b : bytes)
      hash = (hash ^ b) * 0x100000001b3ull;
  }
  return hash;
}

uint64_t Render(EqEngine::Kernel kernel, const Setting& setting, const std::vector<int>& blocks,
                bool stereo) {
  EqEngine engine(kRate);
  engine.SelectKernel(kernel);
  SetDefaults(engine);
  for (auto [index, value] : setting.values)
    Set(engine, index, value);
  const std::vector<double> inL = Input(0), inR = Input(1);
  std::vector<double> outL(kFrames), outR(kFrames);
  for (int start = 0, b = 0; start < kFrames; ++b) {
    const int size = std::min(blocks[b % blocks.size()], kFrames - start);
    const double* ins[] = {inL.data() + start, inR.data() + start};
    double* outs[] = {outL.data() + start, outR.data() + start};
    if (stereo)
      engine.ProcessStereo(ins, outs, size);
    else
      engine.ProcessMono(ins, outs, size);
    start += size;
  }
  return stereo ? Fnv1a(outR, Fnv1a(outL)) : Fnv1a(outL);
}

// Recorded once the band filters took their trapezoidal form (outputs moved by at most 2e-10
// of full scale from the direct forms', StillSettingsComeOutWithin1e9OfTheDirectForms); before
// that, from the kernel as it was before any speed work on it. Every block scheme must give the
// same bytes: the kernel's pipelines fill and drain at block edges without leaving a trace.
const std::map<std::string, uint64_t> kFingerprints = {
    {"avx2/defaults/stereo", 0x4fe6cd9f23b18b8eull},
    {"avx2/defaults/mono", 0x3e016c997b298e75ull},
    {"avx2/boosted-soft-tran/stereo", 0x619f11ace76e90cbull},
    {"avx2/boosted-soft-tran/mono", 0xa30eb20bb7051143ull},
    {"avx2/bypassed-bands/stereo", 0x958d52bbefbee39aull},
    {"avx2/bypassed-bands/mono", 0x1866656bcc10bd90ull},
    {"x86-64/defaults/stereo", 0xc19eb5fb93008c62ull},
    {"x86-64/defaults/mono", 0xd278d5c7b2d39ad1ull},
    {"x86-64/boosted-soft-tran/stereo", 0x991372efe3d98a08ull},
    {"x86-64/boosted-soft-tran/mono", 0x187c0eaa4076ea7ull},
    {"x86-64/bypassed-bands/stereo", 0x890870e9e1cb35b9ull},
    {"x86-64/bypassed-bands/mono", 0x17acdd0a45647340ull},
};

// Every kernel this processor runs; the AVX-512 one renders the AVX2 fingerprints. The curve's
// fused multiply-adds are written out, so the AVX2 and AVX-512 kernels give those bytes at
// every optimisation level, the sanitizer builds' included.
TEST(EngineFingerprint, EveryKernelRendersTheRecordedOutputBitForBit) {
  std::ostringstream mismatches;
  int compared = 0;
  for (EqEngine::Kernel kernel :
       {EqEngine::Kernel::Avx512, EqEngine::Kernel::Avx2, EqEngine::Kernel::Baseline}) {
    if (!EqEngine::KernelSupported(kernel)) continue;
    const bool avx2 = kernel != EqEngine::Kernel::Baseline;
    for (const Setting& setting : kSettings) {
      for (bool stereo : {true, false}) {
        const std::string name = std::string(avx2 ? "avx2" : "x86-64") + "/" + setting.name +
                                 (stereo ? "/stereo" : "/mono");
        const auto expected = kFingerprints.find(name);
        for (const auto& [blockName, blocks] : kBlocks) {
          const uint64_t hash = Render(kernel, setting, blocks, stereo);
          ++compared;
          if (expected == kFingerprints.end() || expected->second != hash) {
            mismatches << "    {\"" << name << "\", 0x" << std::hex << hash << std::dec
                       << "ull}, // blocks of " << blockName << "\n";
          }
        }
      }
    }
  }
  EXPECT_GE(compared, 30);
  EXPECT_TRUE(mismatches.str().empty())
      << "cases whose output differs, with their fingerprints now:\n"
      << mismatches.str();
}

} // namespace

namespace {

// The trapezoidal filters compute the direct forms' transfer functions: with the settings
// standing still, the engine's output stays within 1e-9 of the plain evaluation with the
// earlier direct-form band filters, at every common rate, mono and stereo.
TEST(EngineFingerprint, StillSettingsComeOutWithin1e9OfTheDirectForms) {
  double worst = 0.0;
  for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
    for (const Setting& setting : kSettings) {
      for (const bool stereo : {true, false}) {
        EqEngine engine(rate);
        BasicReferenceEngine<DirectFormStage> reference(rate);
        SetDefaults(engine);
        SetDefaults(reference);
        for (auto [index, value] : setting.values) {
          Set(engine, index, value);
          Set(reference, index, value);
        }
        const std::vector<double> inL = Input(0), inR = Input(1);
        std::vector<double> outL(kFrames), outR(kFrames), refL(kFrames), refR(kFrames);
        for (int start = 0; start < kFrames; start += 4096) {
          const int n = std::min(4096, kFrames - start);
          const double* ins[] = {inL.data() + start, inR.data() + start};
          double* outs[] = {outL.data() + start, outR.data() + start};
          if (stereo) {
            engine.ProcessStereo(ins, outs, n);
            reference.ProcessStereo(ins[0], ins[1], refL.data() + start, refR.data() + start, n);
          } else {
            engine.ProcessMono(ins, outs, n);
            reference.ProcessMono(ins[0], refL.data() + start, n);
          }
        }
        for (int i = 0; i < kFrames; ++i) {
          worst = std::max(worst, std::fabs(outL[i] - refL[i]));
          if (stereo) worst = std::max(worst, std::fabs(outR[i] - refR[i]));
        }
      }
    }
  }
  EXPECT_LE(worst, 1e-9);
  std::ostringstream text;
  text << worst;
  RecordProperty("largest_difference", text.str());
}

} // namespace
