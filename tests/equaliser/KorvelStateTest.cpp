/*
 * Checks how the plug-in writes its state into a chunk and takes one back. Chunks come from
 * SaveState or are laid out byte by byte with HandMadeState, go through LoadState, and the outcome
 * is read from the parameter values, the preset manager and a second save. LoadState answers with
 * the position just past the state, or -1 for a chunk it refuses, and a refusal must leave values
 * and current preset untouched. A chunk holds plain values such as 200 Hz while a preset file
 * holds normalized ones, so after a load the tests can tell which source won.
 */
#include "KorvelTestSupport.h"
#include "equaliser/Korvel.h"
#include "equaliser/engine/EqEngine.h"
#include "presets/PWPresetsManager.h"
#include "presets/PresetFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using korvel::test::KorvelTest;
using korvel::test::PlainValues;
using korvel::test::SetPlain;

// Values that differ from every default and lie on each parameter's own grid.
const std::vector<double> kStoredValues = {3.5, 200, -4.5, 0.7, 6, 8.5, -2,  120,
                                           1,   0,   1,    0,   1, 0,   2.5, 0.3};

// `values` needs one plain value per parameter in index order, sixteen in all; a shorter vector
// would be read past its end.
void SetAll(Korvel& plug, const std::vector<double>& values) {
  for (int i = 0; i < plug.ParameterCount(); ++i)
    SetPlain(plug, i, values[i]);
}

// A state string laid out by hand: version, name length, name bytes, scale, parameter block.
StateChunk HandMadeState(std::int32_t nameLength, const std::string& nameBytes, double scale,
                         const std::vector<double>& values) {
  // The length field is written as given and need not match nameBytes, so a test can claim a name
  // of 200 bytes and supply 7.
  StateChunk chunk;
  chunk.Append(std::int32_t{0x030200});
  chunk.Append(nameLength);
  chunk.AppendBytes(nameBytes.data(), static_cast<int>(nameBytes.size()));
  chunk.Append(scale);
  for (double v : values)
    chunk.Append(v);
  return chunk;
}

// Copies the first `size` bytes, so `size` must lie between 0 and chunk.Size().
StateChunk Truncated(const StateChunk& chunk, int size) {
  StateChunk copy;
  copy.AppendBytes(chunk.Data(), size);
  return copy;
}

class KorvelStateTest : public KorvelTest {
protected:
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the test goes on. fileName may hold a relative path, which then counts from the presets
  // folder.
  void WritePreset(const std::string& fileName, const PresetData& preset) {
    std::filesystem::create_directories(presetsFolder);
    std::ofstream(presetsFolder / (fileName + ".pwp"), std::ios::binary)
        << PresetFile::Format(preset);
  }
};

TEST_F(KorvelStateTest, SaveWritesThePrefixThenTheParameterBlock) {
  auto plug = Make();
  SetAll(*plug, kStoredValues);
  StateChunk chunk;
  ASSERT_TRUE(plug->SaveState(chunk));
  const StateChunk expected = HandMadeState(7, "Default", 1.0, kStoredValues);
  // With a seven-letter name the prefix takes 23 bytes and the sixteen doubles 128, together 151.
  // The size is asserted first because memcmp reads that many bytes from both chunks. The expected
  // scale is 1.0, as no editor is attached here.
  ASSERT_EQ(chunk.Size(), 4 + 4 + 7 + 8 + 128);
  EXPECT_EQ(std::memcmp(chunk.Data(), expected.Data(), chunk.Size()), 0);
}

TEST_F(KorvelStateTest, RoundTripRestoresEveryValueAndThePresetName) {
  WritePreset("Warm", {"Warm", "tape", "bus", std::vector<double>(16, 1.0)});
  auto source = Make();
  PWPresetsManager& sourcePresets = source->PresetsManager();
  sourcePresets.ApplyPreset(sourcePresets.FindPreset("Warm"), true);
  // Set after the preset, so the chunk names Warm but carries other values than the 1.0 in Warm's
  // file. Changing parameters does not drop the preset's name.
  SetAll(*source, kStoredValues);
  StateChunk saved;
  ASSERT_TRUE(source->SaveState(saved));

  auto restored = Make();
  EXPECT_EQ(restored->LoadState(saved, 0), saved.Size());
  EXPECT_EQ(PlainValues(*restored), kStoredValues); // the chunk's values win over the file's
  EXPECT_EQ(restored->PresetsManager().GetCurrentPresetName(), "Warm");
  // Default takes index 0 of the preset list and Warm index 1.
  EXPECT_EQ(restored->PresetsManager().CurrentIndex(), 1);
  EXPECT_EQ(restored->GetPresetSlot(0)->name, "Warm");
  EXPECT_EQ(restored->PresetNote1(), "tape");
  EXPECT_TRUE(restored->Engine().IsBypassed() == (kStoredValues[Korvel::kBypass] > 0.5));

  // Saving once more must give the same bytes, which also covers fields that the checks above
  // don't read, such as the version.
  StateChunk again;
  ASSERT_TRUE(restored->SaveState(again));
  ASSERT_EQ(again.Size(), saved.Size());
  EXPECT_EQ(std::memcmp(again.Data(), saved.Data(), saved.Size()), 0);
}

// A knob turned while audio runs glides; a restored state and a reset are no move a listener
// follows, and apply at once.
TEST_F(KorvelStateTest, ARestoredStateAndAResetApplyAtOnceWhereAKnobGlides) {
  auto source = Make();
  SetAll(*source, kStoredValues);
  StateChunk saved;
  ASSERT_TRUE(source->SaveState(saved));
  auto plug = Make();
  const korvel::test::StereoBlock in{std::vector<float>(64, 0.25f), std::vector<float>(64, 0.25f)};
  // Audio has to have run first: the change that follows then counts as a knob turned during
  // playback and glides.
  korvel::test::Render(*plug, in);
  SetPlain(*plug, Korvel::kOutput, 6.0);
  korvel::test::Render(*plug, in);
  // At 44100 Hz a 20 ms glide lasts 882 samples, so after 64 frames it is still under way.
  EXPECT_FALSE(plug->Engine().Settled());
  ASSERT_EQ(plug->LoadState(saved, 0), saved.Size());
  korvel::test::Render(*plug, in);
  EXPECT_TRUE(plug->Engine().Settled());
  // Starts a new glide, away from the restored 0.7 kHz, for the reset below to cut short.
  SetPlain(*plug, Korvel::kMidFreq, 2.0);
  korvel::test::Render(*plug, in);
  EXPECT_FALSE(plug->Engine().Settled());
  // The sample rate has not changed, yet the reset must still end the glide.
  plug->Reset();
  korvel::test::Render(*plug, in);
  EXPECT_TRUE(plug->Engine().Settled());
}

TEST_F(KorvelStateTest, TheStoredEditorScaleHasNoEffect) {
  for (double scale : {1.0, 1.5, -3.0, 1e300, double(NAN)}) {
    auto plug = Make();
    IGraphics& editor = korvel::test::AttachedEditor(*plug);
    // Differs from every stored scale in the list, so a load that took over the chunk's scale
    // would show. 1.125 is exact in binary, which allows the comparison with EXPECT_EQ.
    editor.SetScale(1.125);
    const StateChunk chunk = HandMadeState(7, "Default", scale, kStoredValues);
    EXPECT_EQ(plug->LoadState(chunk, 0), chunk.Size()) << scale;
    EXPECT_EQ(PlainValues(*plug), kStoredValues) << scale;
    EXPECT_EQ(editor.Scale(), 1.125) << scale;
    StateChunk saved;
    plug->SaveState(saved);
    double storedScale = 0.0;
    // The scale follows the version, the name length and the seven bytes of "Default", at offset
    // 15.
    saved.ReadAt(4 + 4 + 7, storedScale);
    EXPECT_EQ(storedScale, 1.125) << scale;
  }
}

TEST_F(KorvelStateTest, SaveRecordsTheAttachedEditorsScale) {
  auto plug = Make();
  korvel::test::AttachedEditor(*plug).SetScale(1.25);
  StateChunk saved;
  plug->SaveState(saved);
  double storedScale = 0.0;
  // ReadAt returns the position behind what it read: 15 + 8 = 23, where the parameter block
  // starts.
  EXPECT_EQ(saved.ReadAt(4 + 4 + 7, storedScale), 4 + 4 + 7 + 8);
  EXPECT_EQ(storedScale, 1.25);
}

TEST_F(KorvelStateTest, ANameThatIsNoListedPresetStillLoadsTheChunkValues) {
  // A preset file just outside the presets folder, which a crafted name tries to reach.
  WritePreset("../Outside", {"Outside", "stolen", "", std::vector<double>(16, 1.0)});
  // "default" shows that names are matched with their case, since "Default" is in the list.
  for (const std::string name : {"Nowhere", "../Outside", "default"}) {
    auto plug = Make();
    const StateChunk chunk =
        HandMadeState(static_cast<std::int32_t>(name.size()), name, 1.0, kStoredValues);
    EXPECT_EQ(plug->LoadState(chunk, 0), chunk.Size()) << name;
    EXPECT_EQ(PlainValues(*plug), kStoredValues) << name;
    // The state carries the name: it stays the current one and is saved again.
    EXPECT_EQ(plug->PresetsManager().GetCurrentPresetName(), name);
    // "unused" is the note of the Default preset. "stolen" here would mean that the file outside
    // the folder had been read.
    EXPECT_EQ(plug->PresetNote1(), "unused") << name;
    StateChunk saved;
    plug->SaveState(saved);
    std::string savedName;
    saved.ReadStringAt(4, savedName);
    EXPECT_EQ(savedName, name);
  }
}

// The state starts at byte 5, behind the junk. Its prefix is 4 + 4 + 0 + 8 = 16 bytes, so the
// values begin at 21 and the load ends at 149.
TEST_F(KorvelStateTest, AZeroLengthNameAppliesNoPresetAndReadsOnAtStartPlus16) {
  auto plug = Make();
  StateChunk chunk;
  chunk.AppendBytes("junk!", 5);
  const StateChunk state = HandMadeState(0, "", 1.0, kStoredValues);
  chunk.AppendBytes(state.Data(), state.Size());
  EXPECT_EQ(plug->LoadState(chunk, 5), 5 + 16 + 128);
  EXPECT_EQ(PlainValues(*plug), kStoredValues);
  EXPECT_EQ(plug->GetPresetSlot(0)->name, "User preset"); // no preset was applied
}

// The host binding compares a host's chunk with the current values from the block on.
class BlockOffsetKorvel : public Korvel {
public:
  using Korvel::ParameterBlockOffset;
};

TEST_F(KorvelStateTest, TheParameterBlockIsFoundBehindThePrefix) {
  BlockOffsetKorvel plug;
  SetAll(plug, kStoredValues);
  StateChunk saved;
  plug.SaveState(saved);
  const int offset = plug.ParameterBlockOffset(saved);
  EXPECT_EQ(offset, 4 + 4 + 7 + 8);
  // StateMatches gets the bytes from the block on, so its start position is 0 and not the offset
  // within the whole chunk.
  EXPECT_TRUE(plug.StateMatches(saved.Data() + offset, saved.Size() - offset, 0));
  SetPlain(plug, Korvel::kDrive, 0.0);
  EXPECT_FALSE(plug.StateMatches(saved.Data() + offset, saved.Size() - offset, 0));

  // Both chunks have no usable prefix: one states a negative name length, the other ends after two
  // of the seven name bytes.
  EXPECT_EQ(plug.ParameterBlockOffset(HandMadeState(-1, "", 1.0, kStoredValues)), -1);
  EXPECT_EQ(plug.ParameterBlockOffset(Truncated(saved, 10)), -1);
}

// The editor steps through presets while a host thread saves and restores the state: every saved
// name must be a whole preset name, never a mix of two.
TEST_F(KorvelStateTest, PresetCommandsAndStateTrafficMayOverlap) {
  const std::vector<std::string> names = {"Alpha", "Beta-long-name-beyond-small-strings", "Gamma"};
  for (const std::string& name : names)
    WritePreset(name, {name, "", "", std::vector<double>(16, 0.5)});
  auto plug = Make();
  PWPresetsManager& presets = plug->PresetsManager();
  // Taken while Default is current, so each restore below brings that name back and it has to
  // count as valid.
  StateChunk restore;
  plug->SaveState(restore);

  // Between this line and the join only code that cannot leave the test early may stand. An ASSERT
  // that returned here would destroy a joinable std::thread, which ends the process.
  std::thread editor([&presets] {
    // Four steps forward, then four back, over a list of four presets, so the current name keeps
    // changing between short and long strings.
    for (int i = 0; i < 400; ++i)
      presets.HandlePresetCommand(i % 8 < 4 ? PWPresetsManager::kCommandNext
                                            : PWPresetsManager::kCommandPrevious);
  });
  std::vector<std::string> saved;
  for (int i = 0; i < 400; ++i) {
    StateChunk chunk;
    plug->SaveState(chunk);
    std::string name;
    chunk.ReadStringAt(4, name);
    saved.push_back(name);
    // Restores on every sixteenth pass, 25 times in all, so that loads as well as saves meet the
    // editor's commands.
    if (i % 16 == 0) plug->LoadState(restore, 0);
  }
  editor.join();
  for (const std::string& name : saved)
    EXPECT_TRUE(name == "Default" || std::find(names.begin(), names.end(), name) != names.end())
        << name;
}

// nameLength is what the chunk claims, whatever it holds; start is the position handed to the
// loader.
struct PrefixCase {
  const char* label;
  std::int32_t nameLength;
  int start;
};

TEST_F(KorvelStateTest, NameLengthsAndStartsFromOutsideNeverReadOutOfBounds) {
  // The chunk is 151 bytes long and its name starts at byte 8. A claimed length of 151 would end
  // at 159, and one of -8 would lead back to byte 0. For INT_MAX, and for a start of INT_MAX - 4,
  // the sum of position and length no longer fits an int, so the bounds must be checked without
  // forming it.
  const PrefixCase cases[] = {{"largest length", INT_MAX, 0},
                              {"length past the end", 200, 0},
                              {"length of the whole chunk", 151, 0},
                              {"negative length", -1, 0},
                              {"negative length into the prefix", -8, 0},
                              {"most negative length", INT_MIN, 0},
                              {"negative start", 7, -1},
                              {"start past the end", 7, 1000},
                              {"start near the int limit", 7, INT_MAX - 4}};
  for (const PrefixCase& c : cases) {
    auto plug = Make();
    const std::vector<double> before = PlainValues(*plug);
    const StateChunk chunk = HandMadeState(c.nameLength, "Default", 1.0, kStoredValues);
    std::string name;
    EXPECT_EQ(Korvel::ReadStatePrefix(chunk, c.start, name), -1) << c.label;
    EXPECT_EQ(plug->LoadState(chunk, c.start), -1) << c.label;
    EXPECT_EQ(PlainValues(*plug), before) << c.label;
  }
}

// A state cut anywhere short of its end is refused as a whole: neither the preset it names
// (whose values differ from the defaults) nor the values that are present are applied, and the
// current preset stays. Only the complete state loads.
TEST_F(KorvelStateTest, EveryTruncationOfAStateChangesNothing) {
  PresetData warm;
  warm.name = "Warm";
  warm.note1 = "from the file";
  warm.note2 = "unused";
  warm.values.assign(16, 0.9);
  WritePreset("Warm", warm);
  auto plug = Make();
  const std::vector<double> defaults = PlainValues(*plug);
  const StateChunk full = HandMadeState(4, "Warm", 1.0, kStoredValues);

  // The complete state has 4 + 4 + 4 + 8 + 128 = 148 bytes. From size 20 on the prefix is whole
  // and names a real preset, so the loader has to check that all the values are there before it
  // applies that preset.
  for (int size = 0; size < full.Size(); ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    EXPECT_EQ(plug->LoadState(Truncated(full, size), 0), -1);
    EXPECT_EQ(PlainValues(*plug), defaults);
    EXPECT_EQ(plug->PresetsManager().GetCurrentPresetName(), "Default");
    EXPECT_NE(plug->PresetNote1(), "from the file");
  }
  EXPECT_EQ(plug->LoadState(full, 0), full.Size());
  // The values come from the chunk, the note from Warm's file: 0.9 in the file would have put
  // Drive at -12 + 0.9 x 24 = 9.6 dB, not 3.5.
  EXPECT_EQ(PlainValues(*plug), kStoredValues);
  EXPECT_EQ(plug->PresetNote1(), "from the file");
}

} // namespace
