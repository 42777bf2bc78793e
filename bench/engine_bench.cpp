// EqEngine::ProcessStereo at 48 kHz: frames per second and the realtime factor
// (frames per second / 48000) for one stereo stream on one core.
#include "equaliser/KorvelEngineMapping.h"
#include "equaliser/engine/EqEngine.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
// Mixing settings: all four bands boosted or cut with Soft Tran at 1, or a typical mix (Drive
// 9, Low Shelf +6, Mid -6, High Shelf +5, Soft Tran 0.6).
enum class Settings { Defaults, BoostCutSoftTran, Mixing };
enum class Signal { Music, Silence, DecayIntoDenormals, SilenceAfterMusic };

void Configure(EqEngine& engine, Settings settings) {
  for (const ParameterRecord& record : kKorvelParameters)
    ApplyKorvelParameter(engine, record.index, record.defaultValue);
  if (settings == Settings::BoostCutSoftTran) {
    ApplyKorvelParameter(engine, kDrive, 6.0);
    ApplyKorvelParameter(engine, kLowShelfGain, 9.0);
    ApplyKorvelParameter(engine, kMidGain, -7.5);
    ApplyKorvelParameter(engine, kHighShelfGain, 10.0);
    ApplyKorvelParameter(engine, kHighPassFreq, 80.0);
    ApplyKorvelParameter(engine, kSoftTran, 1.0);
  }
  if (settings == Settings::Mixing) {
    ApplyKorvelParameter(engine, kDrive, 9.0);
    ApplyKorvelParameter(engine, kLowShelfGain, 6.0);
    ApplyKorvelParameter(engine, kMidGain, -6.0);
    ApplyKorvelParameter(engine, kHighShelfGain, 5.0);
    ApplyKorvelParameter(engine, kSoftTran, 0.6);
  }
}

// Bands bypassed, one bit per band: low shelf, mid, high shelf, high-pass.
void Bypass(EqEngine& engine, int bands) {
  static constexpr int kBypass[] = {kLowShelfBypass, kMidBypass, kHighShelfBypass, kHighPassBypass};
  for (int band = 0; band < 4; ++band)
    if (bands & (1 << band)) ApplyKorvelParameter(engine, kBypass[band], 1.0);
}

// What moves from block to block: nothing, or one setting given a new value before every
// block, so a ramp is always under way (a host's automation lane, read once per block).
enum class Motion { Still, MidFrequency, Output };

void Move(EqEngine& engine, Motion motion, long block) {
  // A triangle over 2 s of 512-frame blocks.
  const double phase = static_cast<double>(block % 188) / 94.0;
  const double up = phase < 1.0 ? phase : 2.0 - phase;
  if (motion == Motion::MidFrequency) engine.SetBandFrequency(EqBand::Mid, 300.0 + 7700.0 * up);
  if (motion == Motion::Output) engine.SetOutput(-12.0 + 24.0 * up);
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

// Resident bytes of the process, from /proc/self/statm (its second field, in pages).
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  double size = 0.0, resident = 0.0;
  statm >> size >> resident;
  return resident * 4096.0;
}

// A session's worth of instances: 100 engines made and each run for one 512-frame block, so
// every buffer the engine touches is resident. Reports the resident memory each one adds and
// the time each construction takes.
void Instances(benchmark::State& state) {
  constexpr int kInstances = 100;
  constexpr int kBlock = 512;
  const std::vector<double> in = MakeSignal(Signal::Music, 0);
  std::vector<double> outL(kBlock), outR(kBlock);
  double residentPerInstance = 0.0, secondsPerInstance = 0.0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<EqEngine>> engines;
    engines.reserve(kInstances);
    const double residentBefore = ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kInstances; ++i)
      engines.push_back(std::make_unique<EqEngine>(kRate));
    const auto end = std::chrono::steady_clock::now();
    for (auto& engine : engines) {
      const double* ins[] = {in.data(), in.data()};
      double* outs[] = {outL.data(), outR.data()};
      engine->ProcessStereo(ins, outs, kBlock);
    }
    residentPerInstance = (ResidentBytes() - residentBefore) / kInstances;
    secondsPerInstance = std::chrono::duration<double>(end - start).count() / kInstances;
    benchmark::DoNotOptimize(outL.data());
  }
  state.counters["resident_bytes_per_instance"] = residentPerInstance;
  state.counters["us_per_instantiation"] = secondsPerInstance * 1e6;
}

// Registered first, so no earlier benchmark's freed memory is still resident to be reused.
BENCHMARK(Instances)->Iterations(1);

void CountFrames(benchmark::State& state, int block) {
  const double frames = static_cast<double>(state.iterations()) * block;
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] =
      benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void ProcessStereo(benchmark::State& state, Settings settings, Signal signal,
                   EqEngine::Kernel kernel = EqEngine::Kernel::Automatic,
                   Motion motion = Motion::Still, int bypassedBands = 0) {
  const int block = static_cast<int>(state.range(0));
  EqEngine engine(kRate);
  engine.SelectKernel(kernel);
  Configure(engine, settings);
  Bypass(engine, bypassedBands);
  const std::vector<double> inL = MakeSignal(signal, 0), inR = MakeSignal(signal, 1);
  std::vector<double> outL(block), outR(block);
  const int length = static_cast<int>(inL.size()) / block * block;
  if (signal == Signal::SilenceAfterMusic) Preroll(engine);
  int position = 0;
  long blocks = 0;
  for (auto _ : state) {
    if (motion != Motion::Still) Move(engine, motion, blocks++);
    const double* ins[] = {inL.data() + position, inR.data() + position};
    double* outs[] = {outL.data(), outR.data()};
    engine.ProcessStereo(ins, outs, block);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    position = (position + block) % length;
  }
  CountFrames(state, block);
}

BENCHMARK_CAPTURE(ProcessStereo, defaults, Settings::Defaults, Signal::Music)
    ->Arg(512)
    ->Arg(128)
    ->Arg(64)
    ->Arg(32)
    ->Arg(16)
    ->Arg(1);
BENCHMARK_CAPTURE(ProcessStereo, mixing, Settings::Mixing, Signal::Music)->Arg(512)->Arg(64);
// Bypassed bands: one (the mid), two (the shelves), all four.
BENCHMARK_CAPTURE(ProcessStereo, mid_bypassed, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Automatic, Motion::Still, 0b0010)
    ->Arg(512)
    ->Arg(64);
BENCHMARK_CAPTURE(ProcessStereo, shelves_bypassed, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Automatic, Motion::Still, 0b0101)
    ->Arg(512);
BENCHMARK_CAPTURE(ProcessStereo, all_bypassed, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Automatic, Motion::Still, 0b1111)
    ->Arg(512);
BENCHMARK_CAPTURE(ProcessStereo, boost_cut_soft_tran, Settings::BoostCutSoftTran, Signal::Music)
    ->Arg(512)
    ->Arg(64);
// The AVX2 build of the kernel, which machines without AVX-512 run (Automatic picks AVX-512
// where the processor has it).
BENCHMARK_CAPTURE(ProcessStereo, defaults_avx2_kernel, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Avx2)
    ->Arg(512)
    ->Arg(64);
// The plain x86-64 build of the kernel, which machines without AVX2 and FMA run.
BENCHMARK_CAPTURE(ProcessStereo, defaults_baseline_kernel, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Baseline)
    ->Arg(512);
// A setting ramping all the time: the Mid frequency (filter coefficients designed every 16
// samples of the high rate) or the output gain (gains given per frame).
BENCHMARK_CAPTURE(ProcessStereo, moving_mid_frequency, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Automatic, Motion::MidFrequency)
    ->Arg(512)
    ->Arg(64);
BENCHMARK_CAPTURE(ProcessStereo, moving_output, Settings::Defaults, Signal::Music,
                  EqEngine::Kernel::Automatic, Motion::Output)
    ->Arg(512)
    ->Arg(64);
BENCHMARK_CAPTURE(ProcessStereo, silence, Settings::Defaults, Signal::Silence)->Arg(512)->Arg(64);
BENCHMARK_CAPTURE(ProcessStereo, silence_after_music, Settings::BoostCutSoftTran,
                  Signal::SilenceAfterMusic)
    ->Arg(512);
BENCHMARK_CAPTURE(ProcessStereo, decay_into_denormals, Settings::Defaults,
                  Signal::DecayIntoDenormals)
    ->Arg(512)
    ->Arg(64);

// One channel through the same chain.
void ProcessMono(benchmark::State& state, Settings settings) {
  const int block = static_cast<int>(state.range(0));
  EqEngine engine(kRate);
  Configure(engine, settings);
  const std::vector<double> in = MakeSignal(Signal::Music, 0);
  std::vector<double> out(block);
  const int length = static_cast<int>(in.size()) / block * block;
  int position = 0;
  for (auto _ : state) {
    const double* ins[] = {in.data() + position};
    double* outs[] = {out.data()};
    engine.ProcessMono(ins, outs, block);
    benchmark::DoNotOptimize(out.data());
    position = (position + block) % length;
  }
  CountFrames(state, block);
}

BENCHMARK_CAPTURE(ProcessMono, defaults, Settings::Defaults)->Arg(512)->Arg(64);

} // namespace
