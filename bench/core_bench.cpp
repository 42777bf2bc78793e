// Cost of the plug-in core's own share of a block (float/double conversion, slicing, the
// bypass delay) and of saving and loading the parameter block.
#include "BenchPlugin.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Processing is the base copy, so only the core's work is measured: stereo buses, the bypass
// delay and slices of 1024 frames.
class StereoBenchPlugin : public BenchPlugin {
public:
  StereoBenchPlugin() {
    ConnectInputs(0, 2, true);
    ConnectOutputs(0, 2, true);
    CreateBypassDelay();
    SetMaxBlockSize(1024);
  }
};

// One stereo host block of range(0) frames through bind and RunProcessing (or PassThrough);
// blocks above 1024 frames are processed in slices.
void Block(benchmark::State& state, bool passThrough) {
  StereoBenchPlugin plug;
  const int frames = static_cast<int>(state.range(0));
  std::vector<float> inL(frames, 0.25f), inR(frames, -0.25f), outL(frames), outR(frames);
  const float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  for (auto _ : state) {
    plug.BindInputBuffers(0, 2, in, frames);
    plug.BindOutputBuffers(0, 2, out);
    passThrough ? plug.PassThrough(frames) : plug.RunProcessing(frames);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_RunProcessingStereo(benchmark::State& state) {
  Block(state, false);
}
void BM_PassThroughStereo(benchmark::State& state) {
  Block(state, true);
}
BENCHMARK(BM_RunProcessingStereo)->Arg(64)->Arg(1024)->Arg(4096);
BENCHMARK(BM_PassThroughStereo)->Arg(64)->Arg(1024)->Arg(4096);

void BM_SaveAndLoadParameters(benchmark::State& state) {
  StereoBenchPlugin plug;
  StateChunk chunk;
  for (auto _ : state) {
    chunk.Clear();
    plug.SaveParameters(chunk);
    benchmark::DoNotOptimize(plug.LoadParameters(chunk, 0));
  }
}
BENCHMARK(BM_SaveAndLoadParameters);

} // namespace
