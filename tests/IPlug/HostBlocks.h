#pragma once

// Host-side blocks for the core's per-block path: guarded float buffers, a stereo test plug-in
// set up as a binding sets it up, and rendering a signal through it block by block.
#include "TestPlugin.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace korvel::test {

inline constexpr float kGuard = -777.0f;

// Host-side float buffers for one channel with guard samples after the frames, so a write past
// the block shows up.
struct HostChannel {
  static constexpr int kGuardFrames = 8;
  explicit HostChannel(int frames, float fill = 0.0f)
      : samples(static_cast<std::size_t>(frames + kGuardFrames), kGuard), frames(frames) {
    std::fill(samples.begin(), samples.begin() + frames, fill);
  }
  float* Data() { return samples.data(); }
  bool GuardsIntact() const {
    for (int i = frames; i < frames + kGuardFrames; ++i)
      if (samples[static_cast<std::size_t>(i)] != kGuard) return false;
    return true;
  }
  std::vector<float> samples;
  int frames;
};

// A stereo plug-in as the AAX binding sets it up: everything connected, scratch for `blockSize`.
inline std::unique_ptr<TestPlugin> MakeStereo(int blockSize, int latency = 2) {
  auto plug = std::make_unique<TestPlugin>(4, "1-1 2-2", 1, latency);
  plug->ConnectInputs(0, 2, true);
  plug->ConnectOutputs(0, 2, true);
  plug->CreateBypassDelay();
  plug->SetMaxBlockSize(blockSize);
  return plug;
}

// Renders `input` (two channels) through the plug-in in blocks of `blockFrames`.
inline std::vector<std::vector<float>> Render(TestPlugin& plug,
                                              const std::vector<std::vector<float>>& input,
                                              int blockFrames, bool passThrough) {
  const int total = static_cast<int>(input[0].size());
  std::vector<std::vector<float>> output(2, std::vector<float>(static_cast<std::size_t>(total)));
  for (int offset = 0; offset < total; offset += blockFrames) {
    const int frames = std::min(blockFrames, total - offset);
    HostChannel outL(frames), outR(frames);
    const float* in[2] = {input[0].data() + offset, input[1].data() + offset};
    float* out[2] = {outL.Data(), outR.Data()};
    plug.BindInputBuffers(0, 2, in, frames);
    plug.BindOutputBuffers(0, 2, out);
    if (passThrough)
      plug.PassThrough(frames);
    else
      plug.RunProcessing(frames);
    EXPECT_TRUE(outL.GuardsIntact() && outR.GuardsIntact()) << "block of " << frames;
    std::copy(outL.samples.begin(), outL.samples.begin() + frames, output[0].begin() + offset);
    std::copy(outR.samples.begin(), outR.samples.begin() + frames, output[1].begin() + offset);
  }
  return output;
}

inline std::vector<std::vector<float>> TestSignal(int frames) {
  std::vector<std::vector<float>> signal(2, std::vector<float>(static_cast<std::size_t>(frames)));
  unsigned seed = 12345u;
  for (auto& channel : signal)
    for (float& s : channel) {
      seed = seed * 1664525u + 1013904223u;
      s = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
  return signal;
}

} // namespace korvel::test
