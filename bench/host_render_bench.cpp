// A block of Korvel as a host runs it through the module: the render procedure, the binding's
// bypass read, stem-format queries, buffer binding and float conversion around the engine, for
// the block sizes hosts use, in a stereo and a mono insert; and a master-bypassed block, which
// is the binding's own cost plus the delay line.
#include "TemporaryHome.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The plug-in's presets manager creates its folder below HOME; the benchmark gets its own,
// removed when the program ends.
void UseTemporaryHome() {
  static const korvel::test::TemporaryHome home;
}

PluginModule& Module() {
  static std::unique_ptr<PluginModule> module = [] {
    UseTemporaryHome();
    std::string error;
    PluginModule::Options options;
    options.quiet = true;
    auto loaded = PluginModule::Load(KORVEL_MODULE_PATH, options, error);
    if (!loaded) std::abort();
    return loaded;
  }();
  return *module;
}

void Render(benchmark::State& state, int channels, bool masterBypass) {
  const int frames = static_cast<int>(state.range(0));
  std::string error;
  auto instance = PluginInstance::Create(Module(), channels, 48000.0, error);
  if (!instance) std::abort();
  if (masterBypass) instance->SetNormalized(*instance->MasterBypass(), 1.0);
  std::vector<std::vector<float>> in(static_cast<std::size_t>(channels),
                                     std::vector<float>(static_cast<std::size_t>(frames)));
  std::vector<std::vector<float>> out = in;
  for (auto& channel : in)
    for (int i = 0; i < frames; ++i)
      channel[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * std::sin(0.01 * i));
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
  for (int c = 0; c < channels; ++c) {
    inPointers.push_back(in[static_cast<std::size_t>(c)].data());
    outPointers.push_back(out[static_cast<std::size_t>(c)].data());
  }
  for (auto _ : state) {
    instance->Render(inPointers.data(), outPointers.data(), frames);
    benchmark::DoNotOptimize(out[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

void Stereo(benchmark::State& state) {
  Render(state, 2, false);
}
void Mono(benchmark::State& state) {
  Render(state, 1, false);
}
void StereoMasterBypass(benchmark::State& state) {
  Render(state, 2, true);
}

BENCHMARK(Stereo)->Arg(64)->Arg(512)->Arg(1024)->Arg(4096);
BENCHMARK(Mono)->Arg(512);
BENCHMARK(StereoMasterBypass)->Arg(512);

} // namespace
