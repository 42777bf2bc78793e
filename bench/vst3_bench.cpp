// A block of Korvel as a VST3 host runs it: process() on an instance made through the bundle's
// factory (float buffers bound and converted around the engine, or 64-bit buffers handed to it),
// beside EqEngine::ProcessStereo on the same signal and settings, so the binding's cost is the
// difference. Stereo, 48 kHz, 512 frames, the default parameters, no parameter changes.
#include "BindingBench.h"
#include "TemporaryHome.h"
#include "equaliser/KorvelInfo.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqEngine.h"
#include "platform/vst3/Vst3Factory.h"
#include "platform/vst3/Vst3Processing.h"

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

vst3::IPluginFactory* Factory() {
  static vst3::IPluginFactory* factory = [] {
    static const korvel::test::TemporaryHome home; // the presets folder goes below it
    void* library = dlopen(KORVEL_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) std::abort();
    auto entry = reinterpret_cast<vst3::GetFactoryProc>(dlsym(library, "GetPluginFactory"));
    if (!entry) std::abort();
    return entry();
  }();
  return factory;
}

// One instance, set up for `sampleSize` and started as a host starts it.
struct Instance {
  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;

  explicit Instance(vst3::int32 sampleSize) {
    void* object = nullptr;
    if (Factory()->createInstance(
            reinterpret_cast<const char*>(KorvelInfo().vst3.processorIds[0].data()),
            vst3::IComponent::iid.Text(), &object) != vst3::kResultOk)
      std::abort();
    component = static_cast<vst3::IComponent*>(object);
    component->initialize(nullptr);
    if (component->queryInterface(vst3::IAudioProcessor::iid.Text(), &object) != vst3::kResultOk)
      std::abort();
    processor = static_cast<vst3::IAudioProcessor*>(object);
    vst3::ProcessSetup setup{vst3::kRealtime, sampleSize, kBlock, kRate};
    if (processor->setupProcessing(setup) != vst3::kResultOk) std::abort();
    component->setActive(1);
    processor->setProcessing(1);
  }
  ~Instance() {
    processor->setProcessing(0);
    component->setActive(0);
    processor->release();
    component->terminate();
    component->release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
};

template <typename Sample>
void Vst3Process(benchmark::State& state) {
  constexpr bool wide = sizeof(Sample) == sizeof(double);
  Instance instance(wide ? vst3::kSample64 : vst3::kSample32);
  std::vector<Sample> inL = SignalAs<Sample>(0), inR = SignalAs<Sample>(1);
  std::vector<Sample> outL(kBlock), outR(kBlock);
  Sample* ins[2] = {};
  Sample* outs[2] = {outL.data(), outR.data()};
  vst3::AudioBusBuffers inBus{};
  inBus.numChannels = 2;
  vst3::AudioBusBuffers outBus{};
  outBus.numChannels = 2;
  if constexpr (wide) {
    inBus.channelBuffers64 = ins;
    outBus.channelBuffers64 = outs;
  } else {
    inBus.channelBuffers32 = ins;
    outBus.channelBuffers32 = outs;
  }
  vst3::ProcessData data{};
  data.symbolicSampleSize = wide ? vst3::kSample64 : vst3::kSample32;
  data.numSamples = kBlock;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  std::size_t position = 0;
  for (auto _ : state) {
    ins[0] = inL.data() + position;
    ins[1] = inR.data() + position;
    instance.processor->process(data);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    position = (position + kBlock) % inL.size();
  }
  Count(state);
}

BENCHMARK(binding_bench::EngineStereo)->Name("EngineStereo");
BENCHMARK(Vst3Process<float>)->Name("Vst3Process32");
BENCHMARK(Vst3Process<double>)->Name("Vst3Process64");

} // namespace
