// Cost of a whole Korvel block as a host sees it (conversion, engine or bypass), and of the
// state traffic a host causes when it saves or restores a project: the state with its prefix,
// and a restore that reads the named preset file before loading the values.
#include "TemporaryHome.h"
#include "equaliser/Korvel.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The presets manager creates its folder below HOME; the benchmarks get a home of their own,
// removed when the program ends.
void UseTemporaryHome() {
  static const korvel::test::TemporaryHome home;
}

std::unique_ptr<Korvel> MakeKorvel() {
  UseTemporaryHome();
  std::unique_ptr<Korvel> plug(CreateKorvel());
  if (!plug) std::abort();
  plug->SetSamplingRate(48000.0);
  plug->Reset();
  return plug;
}

void SetPlain(Korvel& plug, int index, double value) {
  plug.GetParameter(index)->SetValue(value);
  plug.ParameterChanged(index);
}

// One stereo block of 1024 frames of a 1 kHz tone through bind and RunProcessing.
void Render(benchmark::State& state, bool bypassed) {
  auto plug = MakeKorvel();
  SetPlain(*plug, Korvel::kMidGain, 6.0);
  SetPlain(*plug, Korvel::kSoftTran, 0.5);
  SetPlain(*plug, Korvel::kBypass, bypassed ? 1.0 : 0.0);
  constexpr int kFrames = 1024;
  std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    inL[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    inR[i] = -inL[i];
  }
  const float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  for (auto _ : state) {
    plug->BindInputBuffers(0, 2, in, kFrames);
    plug->BindOutputBuffers(0, 2, out);
    plug->RunProcessing(kFrames);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RenderStereoBlock(benchmark::State& state) {
  Render(state, false);
}
BENCHMARK(BM_RenderStereoBlock);

void BM_RenderBypassedBlock(benchmark::State& state) {
  Render(state, true);
}
BENCHMARK(BM_RenderBypassedBlock);

// "Bypass" switched on and off on alternate blocks: every block runs the engine and a crossfade
// to or from the delayed input.
void BM_RenderBypassSwitchingBlock(benchmark::State& state) {
  auto plug = MakeKorvel();
  constexpr int kFrames = 1024;
  std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    inL[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    inR[i] = -inL[i];
  }
  const float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  bool bypassed = false;
  for (auto _ : state) {
    bypassed = !bypassed;
    SetPlain(*plug, Korvel::kBypass, bypassed ? 1.0 : 0.0);
    plug->BindInputBuffers(0, 2, in, kFrames);
    plug->BindOutputBuffers(0, 2, out);
    plug->RunProcessing(kFrames);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_RenderBypassSwitchingBlock);

void BM_SaveState(benchmark::State& state) {
  auto plug = MakeKorvel();
  for (auto _ : state) {
    StateChunk chunk;
    benchmark::DoNotOptimize(plug->SaveState(chunk));
  }
}
BENCHMARK(BM_SaveState);

// The stored name is "Default", a listed preset, so every restore reads its file first.
void BM_LoadStateWithPresetFile(benchmark::State& state) {
  auto plug = MakeKorvel();
  StateChunk chunk;
  plug->SaveState(chunk);
  for (auto _ : state)
    benchmark::DoNotOptimize(plug->LoadState(chunk, 0));
}
BENCHMARK(BM_LoadStateWithPresetFile);

} // namespace
