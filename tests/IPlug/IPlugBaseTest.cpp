#include "IPlug/IPlugBase.h"

#include "TestPlugin.h"

#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using korvel::test::RecordingEditor;
using korvel::test::TestPlugin;

constexpr float kGuard = -777.0f;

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
std::unique_ptr<TestPlugin> MakeStereo(int blockSize, int latency = 2) {
  auto plug = std::make_unique<TestPlugin>(4, "1-1 2-2", 1, latency);
  plug->ConnectInputs(0, 2, true);
  plug->ConnectOutputs(0, 2, true);
  plug->CreateBypassDelay();
  plug->SetMaxBlockSize(blockSize);
  return plug;
}

// Renders `input` (two channels) through the plug-in in blocks of `blockFrames`.
std::vector<std::vector<float>> Render(TestPlugin& plug,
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

std::vector<std::vector<float>> TestSignal(int frames) {
  std::vector<std::vector<float>> signal(2, std::vector<float>(static_cast<std::size_t>(frames)));
  unsigned seed = 12345u;
  for (auto& channel : signal)
    for (float& s : channel) {
      seed = seed * 1664525u + 1013904223u;
      s = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
  return signal;
}

TEST(IPlugBase, ParsesChannelConfiguration) {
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

TEST(IPlugBase, ConstructionStoresIdentity) {
  const std::string longName(200, 'n');
  TestPlugin plug;
  EXPECT_STREQ(plug.EffectName(), "Test Effect");
  EXPECT_STREQ(plug.MakerName(), "Test Maker");
  EXPECT_EQ(plug.UniqueId(), 0x54737431u);
  EXPECT_EQ(plug.GetPluginFormat(), 3);
  EXPECT_EQ(plug.LatencySamples(), 2);
  EXPECT_EQ(plug.BlockSize(), 0);
  EXPECT_DOUBLE_EQ(plug.SamplingRate(), 44100.0);
  EXPECT_EQ(plug.GetParameter(4), nullptr);
  EXPECT_EQ(plug.GetParameter(-1), nullptr);
  ASSERT_NE(plug.GetParameter(3), nullptr);
  EXPECT_EQ(FourCharCode("Korv"), 0x4B6F7276u);
}

TEST(IPlugBase, VersionNumbers) {
  struct Case {
    std::uint32_t packed;
    int decimal;
  };
  for (const Case& c : {Case{0x030200, 30200}, Case{0x000000, 0}, Case{0x0A0B0C, 101112},
                        Case{0x01FF09, 35509}, Case{0x12345678, 46600000 + 8600 + 120}}) {
    TestPlugin plug(1, "1-1", 1, 0, c.packed);
    EXPECT_EQ(plug.VersionNumber(true), c.decimal) << std::hex << c.packed;
    EXPECT_EQ(plug.VersionNumber(false), static_cast<int>(c.packed));
  }
  TestPlugin plug;
  EXPECT_EQ(plug.VersionNumber(true), 30200);
  EXPECT_EQ(plug.VersionNumber(false), 197120);
}

TEST(IPlugBase, IdentifiesHostByName) {
  struct Case {
    const char* name;
    HostType type;
  };
  for (const Case& c : {Case{"REAPER", kHostReaper}, Case{"Steinberg Nuendo 12", kHostNuendo},
                        Case{"Ableton Live", kHostLive}, Case{"Pro Tools", kHostUnknown},
                        Case{"ProTools", kHostProTools}, Case{"Cubase and Nuendo", kHostCubase},
                        Case{"Nuendo with Cubase", kHostCubase}, // table order decides
                        Case{"", kHostUnknown}, Case{nullptr, kHostUnknown}}) {
    EXPECT_EQ(IPlugBase::HostTypeFromName(c.name), c.type) << (c.name ? c.name : "null");
  }
  // Only the first 255 characters are searched.
  EXPECT_EQ(IPlugBase::HostTypeFromName((std::string(251, ' ') + "reaper").c_str()), kHostUnknown);
  EXPECT_EQ(IPlugBase::HostTypeFromName((std::string(249, ' ') + "reaper").c_str()), kHostReaper);

  TestPlugin plug;
  EXPECT_EQ(plug.GetHostType(), kHostNotIdentified);
  plug.IdentifyHost("ProTools", 30200);
  EXPECT_EQ(plug.GetHostType(), kHostProTools);
  EXPECT_EQ(plug.HostVersion(), 30200);
}

TEST(IPlugBase, DisconnectedInputsReadZeros) {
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

TEST(IPlugBase, PassThroughDelaysByLatencyAcrossBlocks) {
  auto plug = MakeStereo(8, 2);
  const std::vector<std::vector<float>> input = {{1, 2, 3, 4, 5, 6, 7, 8},
                                                 {-1, -2, -3, -4, -5, -6, -7, -8}};
  const auto output = Render(*plug, input, 4, true);
  EXPECT_EQ(output[0], (std::vector<float>{0, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(output[1], (std::vector<float>{0, 0, -1, -2, -3, -4, -5, -6}));

  // Changing the latency resizes and clears the line.
  plug->SetLatencySamples(3);
  const auto later = Render(*plug, input, 3, true);
  EXPECT_EQ(later[0], (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 5}));
}

TEST(BypassDelayLine, DelaysExactlyUnderAnyBlockSplit) {
  constexpr int kFrames = 40;
  std::vector<double> signal(kFrames);
  std::iota(signal.begin(), signal.end(), 1.0);
  for (int delay : {1, 2, 5}) {
    std::vector<double> expected(kFrames, 0.0);
    for (int s = delay; s < kFrames; ++s)
      expected[s] = signal[s - delay];
    for (int blockFrames : {1, 2, 3, 5, 7, 40}) {
      for (bool inPlace : {false, true}) {
        BypassDelayLine line(1, 1);
        line.SetDelay(delay);
        std::vector<double> output(kFrames);
        for (int offset = 0; offset < kFrames; offset += blockFrames) {
          const int frames = std::min(blockFrames, kFrames - offset);
          std::vector<double> block(signal.begin() + offset, signal.begin() + offset + frames);
          std::vector<double> separate(frames);
          double* in[1] = {block.data()};
          double* out[1] = {inPlace ? block.data() : separate.data()};
          line.Process(in, out, 1, frames);
          std::copy(out[0], out[0] + frames, output.begin() + offset);
        }
        EXPECT_EQ(output, expected)
            << "delay " << delay << ", blocks of " << blockFrames << (inPlace ? ", in place" : "");
      }
    }
  }
}

TEST(IPlugBase, PassThroughWithoutLatencyCopies) {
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

TEST(IPlugBase, OutputsWithoutAnInputAreSilent) {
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

TEST(IPlugBase, LongBlocksMatchShortBlocks) {
  constexpr int kBlockSize = 16;
  const auto input = TestSignal(100);
  for (bool passThrough : {false, true}) {
    auto reference = MakeStereo(kBlockSize);
    reference->filtering = true;
    const auto expected = Render(*reference, input, 7, passThrough);

    // 100 frames in one block: six full slices and a partial one.
    for (int blockFrames : {100, 40, 16, 17, 1}) {
      auto plug = MakeStereo(kBlockSize);
      plug->filtering = true;
      EXPECT_EQ(Render(*plug, input, blockFrames, passThrough), expected)
          << (passThrough ? "pass-through" : "processing") << ", blocks of " << blockFrames;
      if (!passThrough) {
        EXPECT_LE(plug->largestBlock, kBlockSize);
      }
    }
  }
}

TEST(IPlugBase, NoScratchMeansSilenceNotProcessing) {
  auto plug = MakeStereo(0);
  plug->filtering = true;
  HostChannel in(8, 1.0f), outL(8, 3.0f), outR(8, 3.0f);
  const float* ins[2] = {in.Data(), in.Data()};
  float* outs[2] = {outL.Data(), outR.Data()};
  plug->BindInputBuffers(0, 2, ins, 8);
  plug->BindOutputBuffers(0, 2, outs);
  plug->RunProcessing(8);
  EXPECT_EQ(plug->processCalls, 0);
  EXPECT_EQ(outL.samples[7], 0.0f);
  EXPECT_TRUE(outL.GuardsIntact() && outR.GuardsIntact());
}

TEST(IPlugBase, SetParameterFromUiSetsSendsAndNotifies) {
  TestPlugin plug;
  plug.GetParameter(1)->DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB", "", 1.0);
  plug.SetParameterFromUi(1, 0.75);
  EXPECT_DOUBLE_EQ(plug.GetParameter(1)->Value(), 6.0);
  ASSERT_EQ(plug.sent.size(), 1u);
  EXPECT_EQ(plug.sent[0].first, 1);
  EXPECT_DOUBLE_EQ(plug.sent[0].second, 0.75);
  EXPECT_EQ(plug.changed, std::vector<int>{1});

  plug.SetParameterFromUi(9, 0.5);
  EXPECT_EQ(plug.sent.size(), 1u) << "index out of range is ignored";
}

TEST(IPlugBase, AttachEditorPushesValuesOnceAndOwnsIt) {
  bool destroyed = false;
  {
    TestPlugin plug(2);
    plug.GetParameter(0)->DefineDouble("Gain", 6.0, -12.0, 12.0, 0.1, "dB", "", 1.0);
    auto* editor = new RecordingEditor(&destroyed);
    plug.AttachEditor(editor);
    plug.AttachEditor(editor);
    RecordingEditor other;
    plug.AttachEditor(&other);
    EXPECT_EQ(plug.GetEditor(), editor);
    ASSERT_EQ(editor->updates.size(), 2u) << "one push per parameter, first attach only";
    EXPECT_EQ(editor->updates[0].index, 0);
    EXPECT_DOUBLE_EQ(editor->updates[0].value, 0.75);
    EXPECT_TRUE(editor->updates[0].isNormalized);
    EXPECT_TRUE(other.updates.empty());

    editor->updates.clear();
    plug.RefreshParameterControls();
    ASSERT_EQ(editor->updates.size(), 2u);
    EXPECT_DOUBLE_EQ(editor->updates[0].value, 6.0) << "refresh passes plain values";
    EXPECT_FALSE(editor->updates[0].isNormalized);

    plug.RescaleControls();
    EXPECT_EQ(editor->rescales, 1);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed) << "the core deletes its editor";
}

TEST(IPlugBase, RecallPresetStoresThenLoadsSlots) {
  TestPlugin plug(2, "1-1 2-2", 2);
  auto* editor = new RecordingEditor;
  plug.AttachEditor(editor);
  IPlugParameter& gain = *plug.GetParameter(0);
  gain.DefineDouble("Gain", 1.0, -12.0, 12.0, 0.1, "dB", "", 1.0);

  EXPECT_TRUE(plug.RecallPreset(0)) << "a fresh slot takes the current state";
  EXPECT_EQ(plug.GetPresetSlot(0)->name, "User preset");
  EXPECT_TRUE(plug.GetPresetSlot(0)->initialised);
  EXPECT_EQ(plug.GetPresetSlot(1)->name, "Default");
  EXPECT_FALSE(plug.RecallPreset(0)) << "already current";
  EXPECT_EQ(plug.presetsChanged, 1);

  gain.SetValue(5.0);
  EXPECT_TRUE(plug.RecallPreset(1));
  EXPECT_EQ(plug.CurrentPreset(), 1);
  gain.SetValue(-3.0);
  editor->updates.clear();
  plug.changed.clear();
  EXPECT_TRUE(plug.RecallPreset(0));
  EXPECT_DOUBLE_EQ(gain.Value(), 1.0);
  EXPECT_EQ(plug.changed, (std::vector<int>{0, 1}));
  EXPECT_EQ(editor->updates.size(), 2u) << "controls refreshed";
  EXPECT_EQ(plug.presetsChanged, 3);

  plug.failLoads = true;
  EXPECT_FALSE(plug.RecallPreset(1));
  EXPECT_EQ(plug.CurrentPreset(), 0) << "a slot that does not load leaves the current one";
  EXPECT_FALSE(plug.RecallPreset(2));
  EXPECT_FALSE(plug.RecallPreset(-1));
}

TEST(IPlugBase, RenamePresetCutsLongNames) {
  TestPlugin plug;
  plug.RenamePreset(0, std::string(300, 'p'));
  EXPECT_EQ(plug.GetPresetSlot(0)->name.size(), 255u);
  plug.RenamePreset(1, "ignored");
  plug.RenamePreset(-1, "ignored");
  EXPECT_EQ(plug.GetPresetSlot(1), nullptr);
  plug.SetPresetNote1("first");
  EXPECT_EQ(plug.PresetNote1(), "first");
}

} // namespace
