// Cost of the plug-in core's own share of a block (float/double conversion, slicing, the
// bypass delay) and of saving and loading the parameter block.
#include "IPlug/IPlugBase.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The host side stubbed out; processing is the base copy, so only the core's work is measured.
class BenchPlugin : public IPlugBase {
public:
  BenchPlugin()
      : IPlugBase(16, "1-1 2-2", 1, "Bench", "", "Bench", 0x010000, FourCharCode("Bnch"),
                  FourCharCode("Bnch"), 2, kPluginFormatAAX) {
    for (int i = 0; i < ParameterCount(); ++i)
      GetParameter(i)->DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB", "", 1.0);
    ConnectInputs(0, 2, true);
    ConnectOutputs(0, 2, true);
    CreateBypassDelay();
    SetMaxBlockSize(1024);
  }
  void BeginParameterGesture(int) override {}
  void SendParameterToHost(int, double) override {}
  void EndParameterGesture(int) override {}
  void AnnouncePresetChange() override {}
  int SamplePosition() override { return 0; }
  double Tempo() override { return 0.0; }
  void TimeSignature(int&, int&) override {}
  void GetTimeInfo(TimeInfo&) override {}
  void ReportEditorSize(int, int) override {}
};

// One stereo host block of range(0) frames through bind and RunProcessing (or PassThrough);
// blocks above 1024 frames are processed in slices.
void Block(benchmark::State& state, bool passThrough) {
  BenchPlugin plug;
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
  BenchPlugin plug;
  StateChunk chunk;
  for (auto _ : state) {
    chunk.Clear();
    plug.SaveParameters(chunk);
    benchmark::DoNotOptimize(plug.LoadParameters(chunk, 0));
  }
}
BENCHMARK(BM_SaveAndLoadParameters);

} // namespace
