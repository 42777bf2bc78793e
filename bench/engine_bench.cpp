// EqEngine::ProcessStereo at 48 kHz: frames per second and the realtime factor
// (frames per second / 48000) for one stereo stream on one core.
#include "equaliser/engine/EqEngine.h"
#include "equaliser/engine/KorvelParameters.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr double kRanges[kParameterCount][2] = {
    {-12, 12}, {10, 300}, {-12, 12}, {0.3, 8}, {-12, 12}, {6, 16}, {-12, 12}, {5, 1000},
    {0, 1},    {0, 1},    {0, 1},    {0, 1},   {0, 1},    {0, 1},  {-12, 12}, {0, 1}};
constexpr double kDefaults[kParameterCount] = {0, 155, 0, 4.1, 0, 11, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0};

void Set(EqEngine& engine, int index, double value) {
  engine.SetParameter(index, value,
                      (value - kRanges[index][0]) / (kRanges[index][1] - kRanges[index][0]), kRate);
}

enum class Settings { Defaults, BoostCutSoftTran };
enum class Signal { Music, Silence, DecayIntoDenormals, SilenceAfterMusic };

void Configure(EqEngine& engine, Settings settings) {
  for (int i = 0; i < kParameterCount; ++i)
    Set(engine, i, kDefaults[i]);
  if (settings == Settings::BoostCutSoftTran) {
    Set(engine, kDrive, 6.0);
    Set(engine, kLowShelfGain, 9.0);
    Set(engine, kMidGain, -7.5);
    Set(engine, kHighShelfGain, 10.0);
    Set(engine, kHighPassFreq, 80.0);
    Set(engine, kSoftTran, 1.0);
  }
}

// An eighth of a second per channel, played in a loop block by block; short enough to
// stay in the cache, like the buffers a host hands over.
std::vector<double> MakeSignal(Signal signal, int channel) {
  const int n = static_cast<int>(kRate) / 8;
  std::vector<double> v(n, 0.0);
  if (signal == Signal::Silence || signal == Signal::SilenceAfterMusic) return v;
  uint32_t seed = 12345u + channel;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    const double tone = std::sin(2.0 * M_PI * (220.0 + 110.0 * channel) * i / kRate);
    v[i] = 0.3 * noise + 0.4 * tone;
  }
  if (signal == Signal::DecayIntoDenormals) {
    // From full scale down to 1e-320 (subnormal below 2.2e-308) in the first
    // half, then on through the smallest subnormals to zero.
    for (int i = 0; i < n; ++i)
      v[i] *= std::pow(10.0, -640.0 * i / n);
  }
  return v;
}

// One second of music, then twelve of silence: long enough for the
// recursions without a flush of their own (DC blocker, envelopes) to have
// decayed as far as they can.
void Preroll(EqEngine& engine) {
  const std::vector<double> l = MakeSignal(Signal::Music, 0), r = MakeSignal(Signal::Music, 1);
  const std::vector<double> silence(l.size(), 0.0);
  const int n = static_cast<int>(l.size());
  std::vector<double> outL(n), outR(n);
  double* outs[] = {outL.data(), outR.data()};
  for (int part = 0; part < 8 * 13; ++part) {
    const bool music = part < 8;
    const double* ins[] = {music ? l.data() : silence.data(), music ? r.data() : silence.data()};
    engine.ProcessStereo(ins, outs, n);
  }
}

void ProcessStereo(benchmark::State& state, Settings settings, Signal signal,
                   EqEngine::Kernel kernel = EqEngine::Kernel::Automatic) {
  const int block = static_cast<int>(state.range(0));
  EqEngine engine(kRate);
  engine.SelectKernel(kernel);
  Configure(engine, settings);
  const std::vector<double> inL = MakeSignal(signal, 0), inR = MakeSignal(signal, 1);
  std::vector<double> outL(block), outR(block);
  const int length = static_cast<int>(inL.size()) / block * block;
  if (signal == Signal::SilenceAfterMusic) Preroll(engine);
  int position = 0;
  for (auto _ : state) {
    const double* ins[] = {inL.data() + position, inR.data() + position};
    double* outs[] = {outL.data(), outR.data()};
    engine.ProcessStereo(ins, outs, block);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    position = (position + block) % length;
  }
  const double frames = static_cast<double>(state.iterations()) * block;
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] =
      benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(ProcessStereo, defaults, Settings::Defaults, Signal::Music)->Arg(512)->Arg(64);
BENCHMARK_CAPTURE(ProcessStereo, boost_cut_soft_tran, Settings::BoostCutSoftTran, Signal::Music)
    ->Arg(512)
    ->Arg(64);
// The plain x86-64 build of the kernel, which machines without AVX2 and FMA run.
BENCHMARK_CAPTURE(ProcessStereo, defaults_baseline_kernel, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Baseline)
    ->Arg(512);
BENCHMARK_CAPTURE(ProcessStereo, silence, Settings::Defaults, Signal::Silence)->Arg(512)->Arg(64);
BENCHMARK_CAPTURE(ProcessStereo, silence_after_music, Settings::BoostCutSoftTran,
                  Signal::SilenceAfterMusic)
    ->Arg(512);
BENCHMARK_CAPTURE(ProcessStereo, decay_into_denormals, Settings::Defaults,
                  Signal::DecayIntoDenormals)
    ->Arg(512)
    ->Arg(64);

} // namespace
