#pragma once

// What the binding benchmarks (lv2_bench, vst3_bench, clap_bench) share: the signal, the
// counters and the engine alone, which each binding's process call is measured against.

#include "equaliser/KorvelEngineMapping.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqEngine.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace binding_bench {

inline constexpr double kRate = 48000.0;
inline constexpr int kBlock = 512;

// An eighth of a second of noise and tones per channel, played in a loop block by block.
inline std::vector<double> MakeSignal(int channel) {
  const int n = static_cast<int>(kRate) / 8 / kBlock * kBlock;
  std::vector<double> v(static_cast<std::size_t>(n));
  std::uint32_t seed = 12345u + static_cast<std::uint32_t>(channel);
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    v[static_cast<std::size_t>(i)] =
        0.3 * noise + 0.4 * std::sin(2.0 * M_PI * (220.0 + 110.0 * channel) * i / kRate);
  }
  return v;
}

// The signal in a host's sample type.
template <typename Sample>
std::vector<Sample> SignalAs(int channel) {
  std::vector<Sample> v;
  for (const double s : MakeSignal(channel))
    v.push_back(static_cast<Sample>(s));
  return v;
}

inline void Count(benchmark::State& state) {
  const double frames = static_cast<double>(state.iterations()) * kBlock;
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] =
      benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// The engine at the plug-in's defaults, stereo, with nothing of a binding around it.
inline void EngineStereo(benchmark::State& state) {
  EqEngine engine(kRate);
  for (const ParameterRecord& record : kKorvelParameters)
    ApplyKorvelParameter(engine, record.index, record.defaultValue);
  const std::vector<double> inL = MakeSignal(0), inR = MakeSignal(1);
  std::vector<double> outL(kBlock), outR(kBlock);
  std::size_t position = 0;
  for (auto _ : state) {
    const double* ins[] = {inL.data() + position, inR.data() + position};
    double* outs[] = {outL.data(), outR.data()};
    engine.ProcessStereo(ins, outs, kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    position = (position + kBlock) % inL.size();
  }
  Count(state);
}

} // namespace binding_bench
