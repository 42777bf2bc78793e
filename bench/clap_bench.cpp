// A block of Korvel as a CLAP host runs it: process() through the file's entry and factory
// (the audio buffers bound and converted around the engine, an empty event list read, the
// editor's output queue drained), beside EqEngine::ProcessStereo on the same signal and
// settings, so the binding's cost is the difference. Stereo, 48 kHz, 512 frames, the default
// parameters; ClapProcessWithEvents adds two parameter changes inside every block.
#include "BindingBench.h"
#include "TemporaryHome.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqEngine.h"
#include "platform/clap/ClapExtensions.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

using binding_bench::Count;
using binding_bench::kBlock;
using binding_bench::kRate;
using binding_bench::SignalAs;

const clap_plugin_factory* Factory() {
  static const clap_plugin_factory* factory = [] {
    static const korvel::test::TemporaryHome home; // the presets folder goes below it
    void* library = dlopen(KORVEL_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!library) std::abort();
    const auto* entry = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry"));
    if (!entry || !entry->init(KORVEL_CLAP_FILE)) std::abort();
    return static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  }();
  return factory;
}

// A host that offers no extension.
const clap_host kHost{CLAP_VERSION,
                      nullptr,
                      "Korvel Bench",
                      "Pellwick",
                      "",
                      "1.0",
                      [](const clap_host*, const char*) -> const void* { return nullptr; },
                      [](const clap_host*) {},
                      [](const clap_host*) {},
                      [](const clap_host*) {}};

struct Events {
  std::vector<clap_event_param_value> list;
  clap_input_events in{this,
                       [](const clap_input_events* l) {
                         return static_cast<std::uint32_t>(
                             static_cast<const Events*>(l->ctx)->list.size());
                       },
                       [](const clap_input_events* l, std::uint32_t i) {
                         return &static_cast<const Events*>(l->ctx)->list[i].header;
                       }};
};

clap_event_param_value Change(std::uint32_t frame, KorvelParameter index, double value) {
  clap_event_param_value e{};
  e.header = {sizeof e, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = static_cast<clap_id>(index + 1);
  e.note_id = -1;
  e.port_index = e.channel = e.key = -1;
  e.value = value;
  return e;
}

void RunClap(benchmark::State& state, bool withEvents) {
  const clap_plugin_factory* factory = Factory();
  const clap_plugin* plugin = factory->create_plugin(factory, &kHost, "com.pellwick.korvel");
  if (!plugin || !plugin->init(plugin) || !plugin->activate(plugin, kRate, 1, kBlock) ||
      !plugin->start_processing(plugin))
    std::abort();
  std::vector<float> inL = SignalAs<float>(0), inR = SignalAs<float>(1);
  std::vector<float> outL(kBlock), outR(kBlock);
  float* outs[] = {outL.data(), outR.data()};
  Events events;
  // The Output gain moves away and back within every block: the block runs in three pieces.
  if (withEvents)
    events.list = {Change(171, kOutput, -0.5),
                   Change(342, kOutput, kKorvelParameters[kOutput].defaultValue)};
  const clap_output_events out{
      nullptr, [](const clap_output_events*, const clap_event_header*) { return true; }};
  std::size_t position = 0;
  for (auto _ : state) {
    float* ins[] = {inL.data() + position, inR.data() + position};
    clap_audio_buffer in{ins, nullptr, 2, 0, 0};
    clap_audio_buffer output{outs, nullptr, 2, 0, 0};
    const clap_process process{-1, kBlock, nullptr, &in, &output, 1, 1, &events.in, &out};
    plugin->process(plugin, &process);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    position = (position + kBlock) % inL.size();
  }
  Count(state);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
}

void ClapProcess(benchmark::State& state) {
  RunClap(state, false);
}

void ClapProcessWithEvents(benchmark::State& state) {
  RunClap(state, true);
}

BENCHMARK(binding_bench::EngineStereo)->Name("EngineStereo");
BENCHMARK(ClapProcess);
BENCHMARK(ClapProcessWithEvents);

} // namespace
