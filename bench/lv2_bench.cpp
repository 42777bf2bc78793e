// A block of Korvel as an LV2 host runs it: run() through the bundle's descriptor (control
// ports read, float buffers bound and converted around the engine, the latency written), beside
// EqEngine::ProcessStereo on the same signal and settings, so the binding's cost is the
// difference. Stereo, 48 kHz, 512 frames, the default parameters.
#include "BindingBench.h"
#include "TemporaryHome.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqEngine.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <vector>

namespace {

using binding_bench::Count;
using binding_bench::kBlock;
using binding_bench::kRate;
using binding_bench::SignalAs;
// The control ports: the plug-in's parameters at their defaults, in port order, then "enabled".
std::vector<float> DefaultControls() {
  std::vector<float> controls;
  for (const ParameterRecord& record : kKorvelParameters)
    controls.push_back(static_cast<float>(record.defaultValue));
  controls.push_back(1.0f);
  return controls;
}

const LV2_Descriptor* Descriptor() {
  static const LV2_Descriptor* descriptor = [] {
    static const korvel::test::TemporaryHome home; // the presets folder goes below it
    void* library = dlopen(KORVEL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) std::abort();
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    if (!entry) std::abort();
    return entry(0);
  }();
  return descriptor;
}

void LV2Run(benchmark::State& state) {
  const LV2_Descriptor* d = Descriptor();
  const LV2_Feature* features[] = {nullptr};
  LV2_Handle plugin = d->instantiate(d, kRate, "", features);
  if (!plugin) std::abort();
  std::vector<float> controls = DefaultControls();
  float latency = 0.0f;
  for (std::uint32_t i = 0; i < controls.size(); ++i)
    d->connect_port(plugin, 4 + i, &controls[i]);
  d->connect_port(plugin, 4 + static_cast<std::uint32_t>(controls.size()), &latency);
  d->activate(plugin);
  std::vector<float> inL = SignalAs<float>(0), inR = SignalAs<float>(1);
  std::vector<float> outL(kBlock), outR(kBlock);
  d->connect_port(plugin, 2, outL.data());
  d->connect_port(plugin, 3, outR.data());
  std::size_t position = 0;
  for (auto _ : state) {
    // A host may move its buffers between runs; Korvel's are connected before every one.
    d->connect_port(plugin, 0, inL.data() + position);
    d->connect_port(plugin, 1, inR.data() + position);
    d->run(plugin, kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    position = (position + kBlock) % inL.size();
  }
  Count(state);
  d->cleanup(plugin);
}

BENCHMARK(binding_bench::EngineStereo)->Name("EngineStereo");
BENCHMARK(LV2Run);

} // namespace
