// The per-block path and state appends allocate nothing they need not.
#include "AllocationCounter.h"
#include "IPlug/IPlugBase.h"
#include "TestPlugin.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using korvel::test::AllocationCounter;
using korvel::test::TestPlugin;

TEST(IPlugBaseAllocation, PerBlockPathAllocatesNothing) {
  TestPlugin plug(4, "1-1 2-2", 1, 2);
  plug.ConnectInputs(0, 2, true);
  plug.ConnectOutputs(0, 2, true);
  plug.CreateBypassDelay();
  plug.SetMaxBlockSize(64);
  plug.filtering = true;
  std::vector<float> inL(200, 0.5f), inR(200, -0.5f), outL(200), outR(200);
  const float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};

  AllocationCounter counter;
  for (int block = 0; block < 500; ++block) {
    const int frames = 1 + (block * 37) % 200; // short and long blocks
    const bool mono = block % 3 == 0;
    plug.ConnectInputs(0, mono ? 1 : 2, true);
    plug.ConnectInputs(1, mono ? 1 : 0, false);
    plug.ConnectOutputs(0, mono ? 1 : 2, true);
    plug.ConnectOutputs(1, mono ? 1 : 0, false);
    plug.BindInputBuffers(0, 2, in, frames);
    plug.BindOutputBuffers(0, 2, out);
    if (block % 2 == 0)
      plug.RunProcessing(frames);
    else
      plug.PassThrough(frames);
  }
  EXPECT_EQ(counter.Count(), 0u);
  EXPECT_GT(plug.processCalls, 250) << "the loop really processed";
}

TEST(IPlugBaseAllocation, StateChunkGrowthIsAmortised) {
  StateChunk chunk;
  AllocationCounter counter;
  for (int i = 0; i < 250000; ++i)
    chunk.Append(static_cast<double>(i));
  EXPECT_EQ(chunk.Size(), 2000000);
  // Geometric growth from 4 KiB to 2 MB takes about a dozen reallocations, each an allocation
  // and a release; a fixed increment would take hundreds.
  EXPECT_LT(counter.Count(), 40u);
  double last = 0.0;
  chunk.ReadAt(chunk.Size() - 8, last);
  EXPECT_EQ(last, 249999.0);
}

} // namespace
