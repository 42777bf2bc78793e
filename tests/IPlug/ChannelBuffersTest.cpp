#include "HostBlocks.h"
#include "IPlug/IPlugBase.h"
#include "TestPlugin.h"

#include <gtest/gtest.h>
#include <vector>

// The channel buffers as the plug-in core uses them: connecting, binding host buffers, the slices
// and the pass-through.
namespace {

using korvel::test::HostChannel;
using korvel::test::MakeStereo;
using korvel::test::Render;
using korvel::test::TestPlugin;
using korvel::test::TestSignal;

TEST(ChannelBuffers, ParsesChannelConfiguration) {
  struct Case {
    const char* config;
    int inputs;
    int outputs;
  };
  for (const Case& c : {Case{"1-1 2-2", 2, 2}, Case{"2-1", 2, 1}, Case{"no digits", 0, 0},
                        Case{"", 0, 0}, Case{"1-2 x 3-1", 3, 2}, Case{nullptr, 0, 0}}) {
    TestPlugin plug(1, c.config);
    EXPECT_EQ(plug.InputCount(), c.inputs) << (c.config ? c.config : "null");
    EXPECT_EQ(plug.OutputCount(), c.outputs) << (c.config ? c.config : "null");
  }
  TestPlugin plug;
  EXPECT_FALSE(plug.InputConnected(5));
  EXPECT_FALSE(plug.InputConnected(-1));
  EXPECT_FALSE(plug.InputConnected(0)) << "channels start disconnected";
}

TEST(ChannelBuffers, DisconnectedInputsReadZeros) {
  auto plug = MakeStereo(16);
  HostChannel left(4, 0.5f), right(4, 0.25f);
  HostChannel outL(4), outR(4);
  const float* in[2] = {left.Data(), right.Data()};
  float* out[2] = {outL.Data(), outR.Data()};

  // First a stereo block, so the second channel's scratch holds audio ...
  plug->BindInputBuffers(0, 2, in, 4);
  plug->BindOutputBuffers(0, 2, out);
  plug->RunProcessing(4);
  EXPECT_FLOAT_EQ(outR.samples[0], 0.25f);

  // ... then a mono block: channel 0 takes the first host buffer, channel 1 reads zeros and its
  // output is not delivered.
  const float* monoIn[1] = {right.Data()};
  float* monoOut[1] = {outL.Data()};
  std::fill(outR.samples.begin(), outR.samples.begin() + 4, 9.0f);
  plug->ConnectInputs(0, 1, true);
  plug->ConnectInputs(1, 1, false);
  plug->ConnectOutputs(1, 1, false);
  plug->BindInputBuffers(0, 2, monoIn, 4);
  plug->BindOutputBuffers(0, 2, monoOut);
  EXPECT_TRUE(plug->InputConnected(0));
  EXPECT_FALSE(plug->InputConnected(1));
  plug->RunProcessing(4);
  for (int s = 0; s < 4; ++s) {
    EXPECT_FLOAT_EQ(outL.samples[static_cast<std::size_t>(s)], 0.25f);
    EXPECT_FLOAT_EQ(outR.samples[static_cast<std::size_t>(s)], 9.0f) << "not delivered";
  }
  EXPECT_TRUE(outL.GuardsIntact() && outR.GuardsIntact());

  // A channel disconnected after its scratch was filled reads zeros even before the next bind.
  plug->ConnectInputs(1, 1, true);
  plug->BindInputBuffers(0, 2, in, 4);
  plug->ConnectInputs(1, 1, false);
  plug->filtering = true;
  plug->RunProcessing(4);
  EXPECT_GT(plug->state[0], 0.0);
  EXPECT_DOUBLE_EQ(plug->state[1], 0.0) << "the second channel integrated only zeros";
}

TEST(ChannelBuffers, PassThroughWithoutLatencyCopies) {
  auto plug = MakeStereo(8, 0);
  const auto input = TestSignal(12);
  EXPECT_EQ(Render(*plug, input, 5, true), input);

  // No bypass delay line (a plug-in without one) also copies, whatever the latency.
  TestPlugin noLine(1, "2-2", 1, 2);
  noLine.ConnectInputs(0, 2, true);
  noLine.ConnectOutputs(0, 2, true);
  noLine.SetMaxBlockSize(8);
  EXPECT_EQ(Render(noLine, input, 5, true), input);
}

TEST(ChannelBuffers, OutputsWithoutAnInputAreSilent) {
  TestPlugin plug(1, "1-2", 1, 2);
  plug.ConnectInputs(0, 1, true);
  plug.ConnectOutputs(0, 2, true);
  plug.CreateBypassDelay();
  plug.SetMaxBlockSize(4);
  HostChannel in(4, 1.0f), outA(4, 5.0f), outB(4, 5.0f);
  const float* ins[1] = {in.Data()};
  float* outs[2] = {outA.Data(), outB.Data()};
  for (bool passThrough : {false, true}) {
    plug.BindInputBuffers(0, 1, ins, 4);
    plug.BindOutputBuffers(0, 2, outs);
    passThrough ? plug.PassThrough(4) : plug.RunProcessing(4);
    EXPECT_EQ(outB.samples[0], 0.0f) << (passThrough ? "pass-through" : "processing");
    EXPECT_EQ(outB.samples[3], 0.0f);
    EXPECT_TRUE(outB.GuardsIntact());
  }
}

// A 64-bit host's block reaches the processing and the host unchanged: samples no float holds
// come back exact, in place and across slices of a block longer than the scratch; a float bind
// afterwards replaces the double buffers.
TEST(ChannelBuffers, DoubleHostBuffersPassUnchangedInPlaceAndInSlices) {
  auto plug = MakeStereo(4, 0);
  std::vector<double> left(11), right(11);
  for (std::size_t s = 0; s < left.size(); ++s) {
    left[s] = 0.1 + 1e-12 * double(s);
    right[s] = -0.3 - 1e-13 * double(s);
  }
  const std::vector<double> expectedLeft = left, expectedRight = right;
  const double* in[2] = {left.data(), right.data()};
  double* out[2] = {left.data(), right.data()};
  plug->BindInputBuffers(0, 2, in, 11);
  plug->BindOutputBuffers(0, 2, out);
  plug->RunProcessing(11);
  EXPECT_EQ(left, expectedLeft);
  EXPECT_EQ(right, expectedRight);

  HostChannel floatIn(4, 0.5f), floatOut(4);
  const float* fin[2] = {floatIn.Data(), floatIn.Data()};
  float* fout[2] = {floatOut.Data(), floatOut.Data()};
  plug->BindInputBuffers(0, 2, fin, 4);
  plug->BindOutputBuffers(0, 2, fout);
  plug->RunProcessing(4);
  EXPECT_EQ(floatOut.samples[3], 0.5f);
  EXPECT_EQ(left, expectedLeft) << "the double buffers were replaced";
  EXPECT_TRUE(floatOut.GuardsIntact());
}

} // namespace
