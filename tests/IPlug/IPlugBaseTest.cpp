/*
 * Exercises the plug-in core through a test plug-in that records what the core calls. Audio tests
 * push host blocks through binding, slicing and the latency delay, then compare whole outputs.
 * Parameter, editor and preset tests change a value on one side and check which notifications
 * arrive, in which units and how often. Several tests build on state left by their earlier steps,
 * so the order of calls within a test matters.
 */
#include "IPlug/IPlugBase.h"

#include "HostBlocks.h"
#include "TestPlugin.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvel::test::HostChannel;
using korvel::test::MakeStereo;
using korvel::test::RecordingEditor;
using korvel::test::Render;
using korvel::test::TestPlugin;
using korvel::test::TestSignal;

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
  // The first character lands in the highest byte: 'K' is 0x4B and 'v', the last, is 0x76.
  EXPECT_EQ(FourCharCode("Korv"), 0x4B6F7276u);
}

// The decimal form is major * 10000 + minor * 100 + patch, taken from the bits above 16, the next
// eight and the lowest eight. 0x01FF09 gives 10000 + 25500 + 9 = 35509, so a large minor number
// runs into the major digits.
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

TEST(IPlugBase, IdentifyHostStoresTypeAndVersion) {
  TestPlugin plug;
  EXPECT_EQ(plug.GetHostType(), kHostNotIdentified);
  plug.IdentifyHost("ProTools", 30200);
  EXPECT_EQ(plug.GetHostType(), kHostProTools);
  EXPECT_EQ(plug.HostVersion(), 30200);
}

TEST(IPlugBase, PassThroughDelaysByLatencyAcrossBlocks) {
  auto plug = MakeStereo(8, 2);
  const std::vector<std::vector<float>> input = {{1, 2, 3, 4, 5, 6, 7, 8},
                                                 {-1, -2, -3, -4, -5, -6, -7, -8}};
  const auto output = Render(*plug, input, 4, true);
  // The second block starts with 3 and 4, which arrived at the end of the first block and were
  // held in the line.
  EXPECT_EQ(output[0], (std::vector<float>{0, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(output[1], (std::vector<float>{0, 0, -1, -2, -3, -4, -5, -6}));

  // Changing the latency resizes and clears the line.
  plug->SetLatencySamples(3);
  // Had the line kept its old contents, the 7 and 8 left from the first render would appear before
  // the new signal.
  const auto later = Render(*plug, input, 3, true);
  EXPECT_EQ(later[0], (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 5}));
}

// Blocks longer than the scratch are cut into slices of at most 16 frames. The reference uses
// blocks of 7, which never need cutting, and the outputs must be equal without any tolerance.
TEST(IPlugBase, LongBlocksMatchShortBlocks) {
  constexpr int kBlockSize = 16;
  const auto input = TestSignal(100);
  for (bool passThrough : {false, true}) {
    auto reference = MakeStereo(kBlockSize);
    // Filtering carries state from one call to the next, so a slice that is skipped, repeated or
    // out of order changes the samples after it.
    reference->filtering = true;
    const auto expected = Render(*reference, input, 7, passThrough);

    // 100 frames in one block: six full slices and a partial one.
    for (int blockFrames : {100, 40, 16, 17, 1}) {
      // A new plug-in for each size starts with empty filter state and an empty delay line, like
      // the reference.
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

// With a block size of 0 there is nowhere to process, so the host buffers, prefilled with 3.0,
// must be overwritten with zeros rather than left as they were.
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
  // 0.75 of the range -12..12 is -12 + 0.75 * 24 = 6. The parameter keeps that plain value, while
  // the host is sent the normalized one.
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
    // The inner scope ends the plug-in's life before `destroyed` is checked.
    TestPlugin plug(2);
    plug.GetParameter(0)->DefineDouble("Gain", 6.0, -12.0, 12.0, 0.1, "dB", "", 1.0);
    auto* editor = new RecordingEditor(&destroyed);
    plug.AttachEditor(editor);
    plug.AttachEditor(editor);
    // `other` lives on the stack, so the core must refuse it while an editor is attached; owning
    // it would mean deleting an object that was not allocated with new.
    RecordingEditor other;
    plug.AttachEditor(&other);
    EXPECT_EQ(plug.GetEditor(), editor);
    ASSERT_EQ(editor->updates.size(), 2u) << "one push per parameter, first attach only";
    EXPECT_EQ(editor->updates[0].index, 0);
    // The first attach sends normalized values: (6 + 12) / 24 = 0.75. RefreshParameterControls
    // sends plain ones, and the isNormalized flag tells the editor which it received.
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

// Recalling an unused slot stores the current state in it; recalling a used one loads it. Slot 0
// thus holds gain 1.0 and slot 1 holds 5.0, and the later -3.0 is replaced by 1.0 when slot 0
// returns.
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
  // Three successful recalls are counted; the one refused as already current is not.
  EXPECT_EQ(plug.presetsChanged, 3);

  // Slot 1 was filled above, so this recall has to load and can fail. Indexes 2 and -1 lie outside
  // the two slots.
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
