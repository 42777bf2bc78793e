/*
 * Checks how the preset manager lists, loads, steps through and saves .pwp files, using real files
 * in a temporary home folder. The fixture wires the manager to a plugin and a menu that record
 * what reaches them, and some tests add a scripted editor link that stands in for the save dialog.
 * A typical test writes preset files, lets the manager list them, sends a menu command, then
 * compares the files, the recorded calls and the manager's index, name and last message. The first
 * call of Manager() does the first listing, so files meant for that listing have to exist before
 * it. Two tests without the fixture check the name rules on their own.
 */
#include "presets/PWPresetsManager.h"

#include "PresetsTestPlugin.h"
#include "TemporaryHome.h"
#include "presets/PresetFile.h"
#include "presets/PresetName.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using korvel::test::PresetsTestPlugin;
using korvel::test::RecordingEditor;
using korvel::test::RecordingMenu;
using korvel::test::ScriptedEditorLink;
using korvel::test::TemporaryHome;

// Gives an empty string when the file cannot be opened, so comparing the result with non-empty
// content also proves that the file exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Creates no folders: the parent has to exist or nothing is written. The temporary stream is
// destroyed at the end of the statement, which flushes and closes the file before the caller goes
// on.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A home folder of its own for every test, so nothing touches the real one.
class PresetsManagerTest : public testing::Test {
protected:
  // Reads home, which is possible because home is declared before folder and is therefore
  // constructed first. The folder itself is not created here, so a test can start without one.
  PresetsManagerTest() : folder(home.Path() / "Documents/Pellwick/Korvel/presets") {}

  // A folder holding these presets (name, values) before the manager first lists it.
  void Prepare(const std::vector<std::pair<std::string, std::vector<double>>>& presets) {
    // Succeeds when the folder is already there, so a test may call Prepare again later to add
    // files. A running manager lists those after its next rebuild.
    fs::create_directories(folder);
    // The file name and the name inside the file are the same here, the first note is "n1 " plus
    // the name, and the second is empty. An empty value list still gives a file that is listed,
    // which is enough for tests that look at names alone.
    for (const auto& [name, values] : presets)
      WriteFile(folder / (name + ".pwp"), PresetFile::Format({name, "n1 " + name, "", values}));
  }

  // Builds the manager on the first call and returns the same one afterwards. Creation is delayed
  // so that a test can arrange the folder first, since the rebuild below reads it and adds
  // "Default" if that is missing.
  PWPresetsManager& Manager() {
    if (!manager) {
      manager = std::make_unique<PWPresetsManager>(&plug, PresetsTestPlugin::kParameterCount);
      // Set before the rebuild, so that the first listing already reaches the recording menu.
      manager->SetPresetMenu(&menu);
      manager->RebuildPresetMenu();
    }
    return *manager;
  }

  // The order of these members matters. The manager holds pointers to plug and menu, and members
  // are destroyed in reverse order, so declaring it last makes it go first, while both still
  // exist.
  TemporaryHome home;
  fs::path folder;
  PresetsTestPlugin plug;
  RecordingMenu menu;
  std::unique_ptr<PWPresetsManager> manager;
};

TEST_F(PresetsManagerTest, FirstUseCreatesTheFolderAndTheDefaultPreset) {
  // Nothing above the presets folder exists yet either, so the manager has to create the whole
  // chain of folders.
  ASSERT_FALSE(fs::exists(home.Path() / "Documents"));
  PWPresetsManager& presets = Manager();
  EXPECT_EQ(presets.PresetsFolder(), folder.string());
  // The values are normalized, not plain: parameter 0 runs from -12 to 12, so its starting value 0
  // is written as 0.5. Notes that are not set are written as "unused".
  EXPECT_EQ(ReadFile(folder / "Default.pwp"), "Default,unused,unused,0.5,0.5,0,0.25,");
  EXPECT_EQ(menu.entries, std::vector<std::string>{"Default"});
  EXPECT_EQ(menu.entryCount, 1);
  EXPECT_EQ(menu.marked, 0);
  EXPECT_EQ(presets.GetCurrentPresetName(), "Default");
  EXPECT_EQ(presets.GetLastMessage(), "");
}

TEST_F(PresetsManagerTest, AnExistingDefaultPresetIsKept) {
  fs::create_directories(folder);
  // These values differ from the plugin's starting ones, so writing the default preset again would
  // change the content and be noticed.
  WriteFile(folder / "Default.pwp", "Default,mine,,1,1,1,1,");
  Manager();
  EXPECT_EQ(ReadFile(folder / "Default.pwp"), "Default,mine,,1,1,1,1,");
}

TEST_F(PresetsManagerTest, ListsOnlyPwpFilesSortedByteWise) {
  // In byte order capitals come before "_" and "_" before small letters, so "_x" stands between
  // "Default" and "b". "A" precedes "A2" because it is its prefix.
  Prepare({{"b", {}}, {"A", {}}, {"A2", {}}, {"_x", {}}, {"Default", {}}});
  // The extension has to be exactly ".pwp" in small letters and at the end of the name. A file
  // called just ".pwp" has no name in front of it and is left out too.
  for (const char* other : {"c.PWP", "d.Pwp", "e.pwp.txt", "f.txt", "g", ".pwp"})
    WriteFile(folder / other, "x,");
  // A folder is not listed even when its name ends in .pwp, and folders are not searched, so
  // sub/deeper.pwp stays out as well.
  fs::create_directories(folder / "folder.pwp");
  fs::create_directories(folder / "sub");
  WriteFile(folder / "sub/deeper.pwp", "deeper,");

  const std::vector<std::string> expected{"A", "A2", "Default", "_x", "b"};
  EXPECT_EQ(Manager().PresetNames(), expected);
  EXPECT_EQ(Manager().PresetCount(), 5);
  EXPECT_EQ(menu.entries, expected);
  EXPECT_EQ(menu.entryCount, 5);
}

// Only regular files, and links to them, are presets: a FIFO, a device or an oversized file is
// neither listed nor read, and nothing waits on them. The FIFO is held open for writing with a
// preset line in it, so a reader that opened it would get a preset rather than hang.
TEST_F(PresetsManagerTest, OnlyRegularFilesOfSensibleSizeAreListedAndRead) {
  Prepare({{"Good", {1, 1, 1, 1}}});
  // The target is relative to the folder that holds the link. This link leads to a regular file
  // and is listed, while the two below lead to devices and are not.
  fs::create_symlink("Good.pwp", folder / "Link.pwp");
  fs::create_symlink("/dev/null", folder / "Null.pwp");
  fs::create_symlink("/dev/zero", folder / "Zero.pwp");
  ASSERT_EQ(mkfifo((folder / "Fifo.pwp").c_str(), 0666), 0);
  // Opening for both reading and writing succeeds at once although nobody reads the FIFO. With
  // O_WRONLY and O_NONBLOCK the call would fail for lack of a reader.
  const int writer = open((folder / "Fifo.pwp").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string line = "Fifo,a,b,1,1,1,1,\n";
  ASSERT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  // Sparse, so it takes no room on the disk.
  WriteFile(folder / "Big.pwp", "Big,");
  // One byte over the limit, the smallest size that has to be refused.
  fs::resize_file(folder / "Big.pwp", PWPresetsManager::kMaxPresetFileBytes + 1);

  const std::vector<std::string> expected{"Big", "Default", "Good", "Link"};
  EXPECT_EQ(Manager().PresetNames(), expected);
  std::vector<std::string> listed;
  // The static listing has to agree with the manager's own list. "Default" is in the folder by now
  // because the manager wrote it on its first listing.
  EXPECT_TRUE(PWPresetsManager::ListFolder(folder.string(), listed));
  EXPECT_EQ(listed, expected);

  EXPECT_EQ(Manager().ReadPreset("Link").values, (std::vector<double>{1, 1, 1, 1}));
  // Each way of failing has its own message: listed but too large, present but not a regular file,
  // and not there at all. In each case the returned preset has no values, which is how a caller
  // can tell that reading failed.
  for (const auto& [name, message] : {std::pair{"Big", "Error: preset file too large"},
                                      std::pair{"Null", "Error: preset file unreadable"},
                                      std::pair{"Gone", "Error: preset not found"}}) {
    EXPECT_TRUE(Manager().ReadPreset(name).values.empty()) << name;
    EXPECT_EQ(Manager().GetLastMessage(), message) << name;
  }
  // A state naming the FIFO finds no preset (the FIFO is read at most once here: a second read
  // of it would wait), and saving over it is refused rather than waiting for a reader.
  EXPECT_EQ(Manager().FindPreset("Fifo").name, "Default");
  // The failed write must also leave the FIFO in place, not replace it with a regular file.
  EXPECT_FALSE(
      Manager().WritePreset(Manager().CapturePreset("Fifo"), (folder / "Fifo.pwp").string()));
  EXPECT_TRUE(fs::is_fifo(folder / "Fifo.pwp"));
  close(writer);
}

TEST_F(PresetsManagerTest, ChoosingAPresetSetsEveryParameterWithoutTellingTheHost) {
  Prepare({{"Bright", {1.0, 0.25, 0.6, 0.75}}});
  RecordingEditor* editor = new RecordingEditor;
  plug.AttachEditor(editor);
  ScriptedEditorLink link;
  Manager().SetEditorLink(&link);
  // Drops whatever attaching the editor and setting the link may have recorded, so the count of
  // four below belongs to the preset alone.
  editor->updates.clear();

  // The list is "Bright", "Default", so index 0 is "Bright".
  menu.chosen = 0;
  Manager().HandlePresetCommand(PWPresetsManager::kCommandChoose);

  // The file holds normalized values and the parameters turn them into their own units: 1.0
  // becomes the top of the -12 to 12 range, and 0.6 on the switch becomes 1.
  EXPECT_DOUBLE_EQ(plug.GetParameter(0)->Value(), 12.0);
  EXPECT_DOUBLE_EQ(plug.GetParameter(1)->Value(), 82.5);
  EXPECT_DOUBLE_EQ(plug.GetParameter(2)->Value(), 1.0); // switches round to on or off
  EXPECT_DOUBLE_EQ(plug.GetParameter(3)->Value(), 0.75);
  EXPECT_EQ(plug.changed, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(editor->updates.size(), 4u);
  // The editor is given the normalized 0.25, not the 82.5 that the parameter now holds.
  EXPECT_DOUBLE_EQ(editor->updates[1].value, 0.25);
  EXPECT_TRUE(editor->updates[1].isNormalized);
  // An empty record of sent values is what shows that the host was not told.
  EXPECT_TRUE(plug.sent.empty());

  EXPECT_EQ(plug.GetPresetSlot(0)->name, "Bright");
  EXPECT_EQ(plug.PresetNote1(), "n1 Bright");
  EXPECT_EQ(plug.PresetNote2(), "");
  EXPECT_EQ(plug.announced, 1);
  EXPECT_EQ(plug.applied, 1);
  EXPECT_EQ(link.redraws, 1);
  EXPECT_EQ(menu.shown.back(), "Bright");
  EXPECT_EQ(menu.marked, 0);
  EXPECT_EQ(Manager().GetCurrentPresetName(), "Bright");
}

TEST_F(PresetsManagerTest, NextAndPreviousStopAtTheEnds) {
  // Sorted, these are "A", "Default", "b" at indices 0, 1 and 2. The manager starts on "Default",
  // so the first step back leads to 0.
  Prepare({{"A", {0.0, 0, 0, 0}}, {"Default", {0.5, 0, 0, 0}}, {"b", {1.0, 0, 0, 0}}});
  PWPresetsManager& presets = Manager();
  struct Step {
    int command;
    int index;
    double gain;
  };
  const Step steps[] = {{PWPresetsManager::kCommandPrevious, 0, -12.0},
                        {PWPresetsManager::kCommandNext, 1, 0.0},
                        {PWPresetsManager::kCommandNext, 2, 12.0},
                        {PWPresetsManager::kCommandNext, 2, 12.0},
                        {PWPresetsManager::kCommandPrevious, 1, 0.0},
                        {PWPresetsManager::kCommandPrevious, 0, -12.0},
                        {PWPresetsManager::kCommandPrevious, 0, -12.0}};
  for (const Step& step : steps) {
    // None of the presets gives a gain of 3, so reaching the expected gain proves that the preset
    // was loaded. At either end the index stays, yet the preset is loaded again: the second Next
    // at index 2 brings 12 back.
    plug.GetParameter(0)->SetValue(3.0);
    presets.HandlePresetCommand(step.command);
    EXPECT_EQ(presets.CurrentIndex(), step.index);
    EXPECT_EQ(menu.marked, step.index);
    EXPECT_DOUBLE_EQ(plug.GetParameter(0)->Value(), step.gain) << "after a step to " << step.index;
  }
}

// Presets listed before "Default" do not make the first entry current: the current entry is the
// one the name box shows, for the tick, for stepping and for the name a state saves.
TEST_F(PresetsManagerTest, TheCurrentEntryIsTheOneWhoseNameIsShown) {
  Prepare({{"Alpha", {0.0, 0, 0, 0}}, {"Beta", {1.0, 0, 0, 0}}, {"Default", {0.5, 0, 0, 0}}});
  PWPresetsManager& presets = Manager();
  ASSERT_EQ(presets.PresetNames(), (std::vector<std::string>{"Alpha", "Beta", "Default"}));
  EXPECT_EQ(presets.GetCurrentPresetName(), "Default");
  EXPECT_EQ(presets.CurrentIndex(), 2);
  EXPECT_EQ(menu.marked, 2);

  ScriptedEditorLink link;
  presets.SetEditorLink(&link);
  // An empty answer stands for a cancelled dialog. The prompt still shows which name the manager
  // offers, and that has to be the current one, not the first in the list.
  link.answer = ""; // cancelled
  presets.HandlePresetCommand(PWPresetsManager::kCommandSaveAs);
  ASSERT_EQ(link.prompts.size(), 1u);
  EXPECT_EQ(link.prompts[0].fileName, "Default");
  EXPECT_EQ(presets.GetCurrentPresetName(), "Default");
  EXPECT_EQ(presets.CurrentIndex(), 2);

  presets.HandlePresetCommand(PWPresetsManager::kCommandNext); // already the last
  EXPECT_EQ(presets.GetCurrentPresetName(), "Default");
  presets.HandlePresetCommand(PWPresetsManager::kCommandPrevious);
  EXPECT_EQ(presets.GetCurrentPresetName(), "Beta");
  EXPECT_EQ(menu.marked, 1);
  // A new listing keeps the current entry where its name now stands.
  Prepare({{"Aardvark", {0.5, 0, 0, 0}}});
  // "Aardvark" sorts first and pushes "Beta" from index 1 to 2. Keeping the old index would have
  // moved the tick to "Alpha".
  presets.RebuildPresetMenu();
  EXPECT_EQ(presets.CurrentIndex(), 2);
  EXPECT_EQ(menu.marked, 2);
}

TEST_F(PresetsManagerTest, APresetIsListedByItsFileNameButCurrentUnderItsInnerName) {
  fs::create_directories(folder);
  // The file name and the first field differ on purpose: the list takes "Bright" from the file
  // name, and loading takes "Shiny" from the content.
  WriteFile(folder / "Bright.pwp", "Shiny,a,b,1,1,1,1,");
  PWPresetsManager& presets = Manager();
  EXPECT_EQ(presets.PresetNames(), (std::vector<std::string>{"Bright", "Default"}));
  menu.chosen = 0;
  presets.HandlePresetCommand(PWPresetsManager::kCommandChoose);
  EXPECT_EQ(presets.GetCurrentPresetName(), "Shiny");
  EXPECT_EQ(menu.shown.back(), "Shiny");
  // "Shiny" is not in the list, so the index has to come from the chosen position and not from a
  // search for the name.
  EXPECT_EQ(presets.CurrentIndex(), 0);
}

// Choosing a listed preset that cannot be loaded leaves the current preset, its tick and every
// value as they were, and the box (which showed the chosen name when the menu closed) says why.
// A file over the size limit is listed (it is a regular .pwp file) and refused here.
TEST_F(PresetsManagerTest, AListedPresetThatCannotBeLoadedShowsWhyAndChangesNothing) {
  Prepare({{"A", {1, 1, 1, 1}}, {"B", {1, 1, 1, 1}}, {"C", {1, 1, 1, 1}}});
  WriteFile(folder / "Big.pwp", "Big,");
  fs::resize_file(folder / "Big.pwp", PWPresetsManager::kMaxPresetFileBytes + 1);
  // The comma in the name shifts the fields. The line splits into "Warm", " bright", "unused",
  // "unused", 0.5 and so on, so the second "unused" stands where the first value belongs and the
  // file counts as damaged.
  WriteFile(folder / "Comma.pwp",
            PresetFile::Format({"Warm, bright", "unused", "unused", {0.5, 0.5, 0, 0.25}}));
  PWPresetsManager& presets = Manager();
  ASSERT_EQ(presets.PresetNames(),
            (std::vector<std::string>{"A", "B", "Big", "C", "Comma", "Default"}));
  // Removed after the listing, so the menu still offers "B" although its file is gone.
  fs::remove(folder / "B.pwp");
  menu.chosen = 3; // C
  presets.HandlePresetCommand(PWPresetsManager::kCommandChoose);
  ASSERT_EQ(presets.GetCurrentPresetName(), "C");
  // "C" would set this parameter to 12. Moving it to 6 first means that loading "C" again after a
  // failure would show up as a change.
  plug.GetParameter(0)->SetValue(6.0);
  const std::vector<double> before = plug.Normalized();
  plug.changed.clear();
  const int appliedBefore = plug.applied;

  // The steps ignore chosen and start from "C" at index 3: Previous tries "Big" at 2 and Next
  // tries "Comma" at 4. A failed step leaves the index at 3, so the cases do not depend on one
  // another.
  const struct {
    int command, chosen;
    const char* message;
  } cases[] = {{PWPresetsManager::kCommandChoose, 1, "Error: preset not found"},
               {PWPresetsManager::kCommandChoose, 2, "Error: preset file too large"},
               {PWPresetsManager::kCommandChoose, 4, "Error: preset file damaged"},
               {PWPresetsManager::kCommandPrevious, 0, "Error: preset file too large"},
               {PWPresetsManager::kCommandNext, 0, "Error: preset file damaged"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    menu.chosen = c.chosen;
    // GoogleTest allows one capture of standard output at a time, so each one is ended by
    // GetCapturedStdout before the next case starts.
    testing::internal::CaptureStdout();
    presets.HandlePresetCommand(c.command);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.message) + "\n");
    EXPECT_EQ(presets.GetLastMessage(), c.message);
    EXPECT_EQ(menu.shown.back(), c.message);
    EXPECT_EQ(presets.CurrentIndex(), 3);
    EXPECT_EQ(menu.marked, 3);
    EXPECT_EQ(presets.GetCurrentPresetName(), "C");
    EXPECT_EQ(plug.Normalized(), before);
    EXPECT_TRUE(plug.changed.empty());
    EXPECT_EQ(plug.applied, appliedBefore);
  }
}

// Listing skips folders, but "Default" is always listed; a folder in its place fails to read.
TEST_F(PresetsManagerTest, APresetThatCannotBeReadChangesNothing) {
  // Something called Default.pwp exists, so the manager writes no default preset over it.
  // "Default" is then the only entry, at index 0.
  fs::create_directories(folder / "Default.pwp");
  PWPresetsManager& presets = Manager();
  plug.GetParameter(0)->SetValue(6.0);
  const std::vector<double> before = plug.Normalized();

  testing::internal::CaptureStdout();
  menu.chosen = 0;
  presets.HandlePresetCommand(PWPresetsManager::kCommandChoose);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: preset file unreadable\n");

  EXPECT_EQ(plug.Normalized(), before);
  EXPECT_TRUE(plug.changed.empty());
  EXPECT_EQ(presets.GetCurrentPresetName(), "Default");
  EXPECT_EQ(plug.applied, 0);
}

TEST_F(PresetsManagerTest, AChosenIndexBeyondTheListDoesNothing) {
  Prepare({{"A", {1, 1, 1, 1}}, {"Default", {}}});
  // The list has two entries, so 2 is the first index past its end.
  menu.chosen = 2;
  Manager().HandlePresetCommand(PWPresetsManager::kCommandChoose);
  EXPECT_TRUE(plug.changed.empty());
  EXPECT_EQ(Manager().CurrentIndex(), 1); // still "Default"'s position
  EXPECT_EQ(Manager().GetCurrentPresetName(), "Default");
}

TEST_F(PresetsManagerTest, FindPresetReadsOnlyListedNames) {
  Prepare({{"A", {1, 1, 1, 1}}, {"Mix", {0.25, 0.25, 0, 0.5}}});
  // A preset file beside the presets folder, which a name from a state chunk tries to reach.
  WriteFile(folder / "../Outside.pwp", "Outside,x,y,1,1,1,1,");
  PWPresetsManager& presets = Manager();

  const PresetData mix = presets.FindPreset("Mix");
  // Finding a listed preset also makes it current: "Mix" is third after "A" and "Default". The
  // later lookups have to leave this position and name alone.
  EXPECT_EQ(presets.CurrentIndex(), 2);
  EXPECT_EQ(mix.name, "Mix");
  EXPECT_EQ(mix.values, (std::vector<double>{0.25, 0.25, 0, 0.5}));

  // The first name would reach a real file if it were simply joined to the folder, the second
  // differs from "Mix" only in case, and the third has no file. Each falls back to a preset called
  // "Default" that carries the plugin's present values.
  for (const char* name : {"../Outside", "mix", "Missing"}) {
    const PresetData captured = presets.FindPreset(name);
    EXPECT_EQ(captured.name, "Default") << name;
    EXPECT_EQ(captured.note1, "unused") << name;
    EXPECT_EQ(captured.values, plug.Normalized()) << name;
    EXPECT_EQ(presets.CurrentIndex(), 2) << name;
    EXPECT_EQ(presets.GetCurrentPresetName(), "Mix") << name;
  }
}

TEST_F(PresetsManagerTest, APresetWithoutValuesIsIgnored) {
  PWPresetsManager& presets = Manager();
  // True asks for the parameters to be set as well, but a preset without values is dropped whole,
  // so its name and notes are not taken either.
  presets.ApplyPreset(PresetData{"Empty", "a", "b", {}}, true);
  EXPECT_TRUE(plug.changed.empty());
  EXPECT_EQ(plug.GetPresetSlot(0)->name, "Default");
  EXPECT_EQ(plug.applied, 0);
}

TEST_F(PresetsManagerTest, ApplyingWithoutParametersKeepsTheValuesButTakesNameAndNotes) {
  PWPresetsManager& presets = Manager();
  presets.ApplyPreset(PresetData{"Named", "a", "b", {1, 1, 1, 1}}, false);
  EXPECT_TRUE(plug.changed.empty());
  // Still the starting gain. Applying the values would have made it 12.
  EXPECT_DOUBLE_EQ(plug.GetParameter(0)->Value(), 0.0);
  EXPECT_EQ(plug.GetPresetSlot(0)->name, "Named");
  EXPECT_EQ(plug.PresetNote1(), "a");
  EXPECT_EQ(menu.shown.back(), "Named");
}

// A host that restores the values itself hands back only the name: nothing is read or set.
TEST_F(PresetsManagerTest, AdoptingANameReadsNoPresetAndChangesNoValue) {
  Prepare({{"A", {1, 1, 1, 1}}, {"Mix", {0.25, 0.25, 0, 0.5}}});
  PWPresetsManager& presets = Manager();
  // The file for "Mix" has the note "n1 Mix", so finding "kept" afterwards shows that the file was
  // not loaded.
  plug.SetPresetNote1("kept");

  presets.AdoptPresetName("Mix");
  EXPECT_EQ(presets.GetCurrentPresetName(), "Mix");
  EXPECT_EQ(presets.CurrentIndex(), 2);
  EXPECT_EQ(menu.shown.back(), "Mix");
  EXPECT_EQ(menu.marked, 2);
  EXPECT_EQ(plug.GetPresetSlot(0)->name, "Mix");
  EXPECT_TRUE(plug.changed.empty());
  EXPECT_DOUBLE_EQ(plug.GetParameter(0)->Value(), 0.0);
  EXPECT_EQ(plug.PresetNote1(), "kept");

  // A name this machine has no preset of is kept and shown; the list position stays.
  presets.AdoptPresetName("From another studio");
  EXPECT_EQ(presets.GetCurrentPresetName(), "From another studio");
  EXPECT_EQ(presets.CurrentIndex(), 2);
  EXPECT_EQ(menu.shown.back(), "From another studio");
}

TEST_F(PresetsManagerTest, TheCoreNotesGoIntoNewPresets) {
  plug.SetPresetNote1("warm");
  const PresetData preset = Manager().CapturePreset("X");
  EXPECT_EQ(preset.note1, "warm");
  // A note left empty in the plugin becomes "unused" in the captured preset.
  EXPECT_EQ(preset.note2, "unused");
}

TEST(PresetsManagerNames, NameFromSavePath) {
  // The name is what follows the last slash or backslash, without its last extension, whatever
  // that is. "My.Mix.pwp" keeps its first dot, and the dot in "dir.v2/name" belongs to a folder
  // and cuts nothing. For "dir/.." the last part is "..", which loses its final dot and becomes
  // ".".
  const std::pair<const char*, const char*> cases[] = {
      {"/elsewhere/My.Mix.pwp", "My.Mix"},
      {"Plain", "Plain"},
      {"Night.txt", "Night"},
      {"C:\\Users\\me\\Night.pwp", "Night"},
      {"../../escape.pwp", "escape"},
      {"dir.v2/name", "name"},
      {"dir/..", "."},
      {"folder/", ""},
      {"..\\..\\x", "x"},
  };
  for (const auto& [answer, name] : cases)
    EXPECT_EQ(PWPresetsManager::NameFromSavePath(answer), name) << answer;
}

TEST_F(PresetsManagerTest, SaveAsWritesTheCurrentValuesIntoThePresetsFolder) {
  Prepare({{"A", {0, 0, 0, 0}}});
  PWPresetsManager& presets = Manager();
  ScriptedEditorLink link;
  presets.SetEditorLink(&link);
  presets.HandlePresetCommand(PWPresetsManager::kCommandNext); // Default, index 1
  plug.GetParameter(0)->SetValue(6.0);
  plug.SetPresetNote2("dark");
  const fs::path elsewhere = home.Path() / "elsewhere";
  // The answer names a folder that does not exist. Only the last part of the path is used, so the
  // file goes into the presets folder and "elsewhere" is not created.
  link.answer = (elsewhere / "My.Mix.pwp").string();

  presets.HandlePresetCommand(PWPresetsManager::kCommandSaveAs);

  ASSERT_EQ(link.prompts.size(), 1u);
  EXPECT_EQ(link.prompts[0].fileName, "Default");
  EXPECT_EQ(link.prompts[0].directory, folder.string());
  EXPECT_EQ(link.prompts[0].extensions, "pwp");
  EXPECT_FALSE(fs::exists(elsewhere));
  // The gain of 6 is written as (6 + 12) / 24 = 0.75. The name in the file has lost its extension
  // but keeps its inner dot.
  EXPECT_EQ(ReadFile(folder / "My.Mix.pwp"), "My.Mix,unused,dark,0.75,0.5,0,0.25,");
  EXPECT_EQ(presets.PresetNames(), (std::vector<std::string>{"A", "Default", "My.Mix"}));
  EXPECT_EQ(menu.entries, presets.PresetNames());
  EXPECT_EQ(presets.GetCurrentPresetName(), "My.Mix");
  EXPECT_EQ(presets.CurrentIndex(), 2);
  EXPECT_EQ(menu.marked, 2);
  EXPECT_EQ(menu.shown.back(), "My.Mix");
  EXPECT_EQ(plug.GetPresetSlot(0)->name, "My.Mix");
  EXPECT_DOUBLE_EQ(plug.GetParameter(0)->Value(), 6.0);
}

TEST_F(PresetsManagerTest, SaveAsNeverLeavesTheFolder) {
  PWPresetsManager& presets = Manager();
  ScriptedEditorLink link;
  presets.SetEditorLink(&link);
  link.answer = "../../escape.pwp";
  presets.SavePresetAs();
  EXPECT_TRUE(fs::exists(folder / "escape.pwp"));
  // Both places that following the ".." parts could lead to are checked, two levels up and one
  // level up.
  EXPECT_FALSE(fs::exists(folder / "../../escape.pwp"));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.pwp"));
}

TEST_F(PresetsManagerTest, SaveAsDoesNothingForDefaultCancelOrWithoutEditor) {
  Prepare({{"A", {0, 0, 0, 0}}});
  Manager();
  const std::string defaultContent = ReadFile(folder / "Default.pwp");
  ScriptedEditorLink link;
  // The first three answers all come down to the name "Default", with or without a path and an
  // extension, and the last one cancels.
  for (const char* answer : {"Default", "Default.pwp", "/tmp/x/Default.txt", ""}) {
    Manager().SetEditorLink(&link);
    link.answer = answer;
    plug.GetParameter(0)->SetValue(6.0);
    Manager().HandlePresetCommand(PWPresetsManager::kCommandSaveAs);
    EXPECT_EQ(ReadFile(folder / "Default.pwp"), defaultContent) << answer;
  }
  Manager().SetEditorLink(nullptr);
  link.answer = "Fresh";
  Manager().HandlePresetCommand(PWPresetsManager::kCommandSaveAs);
  // One prompt for each of the four answers above. Without an editor link the command does not
  // ask, so "Fresh" is not used.
  EXPECT_EQ(link.prompts.size(), 4u);
  // A.pwp and Default.pwp are the only entries, so no attempt left a new file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_TRUE(plug.changed.empty());
}

// A name the file cannot hold is refused with the reason, and the dialog asks again with that
// name in it until the user gives one it can hold or cancels. Nothing is written meanwhile.
TEST_F(PresetsManagerTest, SaveAsRefusesNamesThePresetFileCannotHoldAndAsksAgain) {
  PWPresetsManager& presets = Manager();
  ScriptedEditorLink link;
  presets.SetEditorLink(&link);
  plug.GetParameter(0)->SetValue(6.0);
  link.answer = (folder / "Warm, bright.pwp").string();
  // Taken in turn after each refusal. "somewhere/" has nothing after its slash and gives an empty
  // name, and "Warm bright" is the first one that can be saved.
  link.laterAnswers = {"somewhere/", (folder / "Tab\there.pwp").string(), "Warm bright"};
  testing::internal::CaptureStdout();
  presets.SavePresetAs();
  testing::internal::GetCapturedStdout();

  // The message writes the tab as \x09 to make it visible, while the next prompt gets the name
  // back with the real tab in it.
  const std::vector<std::string> expectedMessages{
      "\"Warm, bright\" cannot be a preset name: it holds a comma, which separates a preset "
      "file's fields",
      "\"\" cannot be a preset name: it is empty",
      "\"Tab\\x09here\" cannot be a preset name: it holds a control character"};
  EXPECT_EQ(link.messages, expectedMessages);
  ASSERT_EQ(link.prompts.size(), 4u);
  EXPECT_EQ(link.prompts[0].fileName, "Default");
  EXPECT_EQ(link.prompts[1].fileName, "Warm, bright");
  EXPECT_EQ(link.prompts[2].fileName, "");
  EXPECT_EQ(link.prompts[3].fileName, "Tab\there");
  EXPECT_EQ(presets.PresetNames(), (std::vector<std::string>{"Default", "Warm bright"}));
  EXPECT_EQ(presets.GetCurrentPresetName(), "Warm bright");
  EXPECT_EQ(ReadFile(folder / "Warm bright.pwp"), "Warm bright,unused,unused,0.75,0.5,0,0.25,");

  // Cancelling after a refusal saves nothing.
  link.answer = "a,b";
  presets.SavePresetAs();
  EXPECT_EQ(link.messages.size(), 4u);
  // Two more prompts than before: one answered with "a,b", and one after the refusal that finds no
  // later answer left and counts as cancelled.
  EXPECT_EQ(link.prompts.size(), 6u);
  EXPECT_EQ(presets.PresetNames(), (std::vector<std::string>{"Default", "Warm bright"}));
}

// The rules, one row per kind of name.
TEST(PresetsManagerNames, PresetNameCheck) {
  // Dots are refused only where they make up the whole name as "." or "..", so "..x" passes. The
  // accented letters lie outside ASCII and must not be taken for control characters, unlike 0x7F.
  const struct {
    const char* name;
    bool allowed;
  } cases[] = {{"Warm bright", true}, {"My.Mix", true}, {"..x", true},   {"Ünïcode", true},
               {"", false},           {".", false},     {"..", false},   {"a,b", false},
               {"a\nb", false},       {"a\rb", false},  {"a\tb", false}, {"a\x7f", false},
               {"a/b", false},        {"a\\b", false},  {",", false}};
  for (const auto& c : cases) {
    std::string refusal;
    EXPECT_EQ(PresetName::Check(c.name, refusal), c.allowed) << c.name;
    // The reason is filled in exactly when the name is refused, so a caller can show it as it is.
    EXPECT_EQ(refusal.empty(), c.allowed) << c.name;
  }
}

TEST_F(PresetsManagerTest, AFailedSaveShowsTheMessage) {
  PWPresetsManager& presets = Manager();
  fs::create_directories(folder / "Taken.pwp"); // a folder where the file would go
  ScriptedEditorLink link;
  presets.SetEditorLink(&link);
  link.answer = "Taken";
  testing::internal::CaptureStdout();
  presets.SavePresetAs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: unable to save preset\n");
  EXPECT_EQ(presets.GetLastMessage(), "Error: unable to save preset");
  EXPECT_EQ(menu.shown.back(), "Error: unable to save preset");
}

TEST_F(PresetsManagerTest, AFolderThatCannotBeCreatedKeepsThePreviousList) {
  Prepare({{"A", {}}});
  PWPresetsManager& presets = Manager();
  // The manager has already listed "A" and "Default". A plain file now takes the folder's place,
  // so the folder can be neither found nor created.
  fs::remove_all(folder);
  WriteFile(folder, "a file where the folder belongs");

  testing::internal::CaptureStdout();
  // Both this call and the rebuild below report the failure, which is why the message is expected
  // twice.
  EXPECT_FALSE(presets.RefreshPresetList());
  presets.RebuildPresetMenu();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: creating preset folder\nError: creating preset folder\n");
  EXPECT_EQ(presets.GetLastMessage(), "Error: creating preset folder");
  EXPECT_EQ(presets.PresetNames(), (std::vector<std::string>{"A", "Default"}));
  EXPECT_EQ(menu.shown.back(), "Error: creating preset folder");
  EXPECT_EQ(menu.entries, presets.PresetNames());
}

TEST_F(PresetsManagerTest, WithoutAnyListStepsStayAtTheStart) {
  fs::create_directories(folder.parent_path());
  WriteFile(folder, "a file where the folder belongs");
  // The first rebuild inside Manager() fails and prints its error, which is captured here to keep
  // it out of the test's output.
  testing::internal::CaptureStdout();
  PWPresetsManager& presets = Manager();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(presets.PresetCount(), 0);
  // With an empty list there is no last index to stop at, so the step must not go below 0 or past
  // the end.
  presets.HandlePresetCommand(PWPresetsManager::kCommandNext);
  EXPECT_EQ(presets.CurrentIndex(), 0);
  presets.HandlePresetCommand(PWPresetsManager::kCommandPrevious);
  EXPECT_EQ(presets.CurrentIndex(), 0);
}

// Reading a folder fails only for a user without read access, and root has it everywhere, so
// the check runs in a child process that gives up root first.
TEST_F(PresetsManagerTest, AFolderThatCannotBeListedKeepsThePreviousList) {
  // In this style the child process starts the test program anew and runs this test up to the
  // EXPECT_EXIT, instead of going on from a forked copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Prepare({{"A", {}}, {"Default", {}}});
  PWPresetsManager& presets = Manager();
  // Opens each folder from the presets folder up to the temporary home itself, so the unprivileged
  // user can pass through them. Otherwise the refresh could fail on the way there and not on
  // reading the folder.
  for (fs::path p = folder; p != home.Path().parent_path(); p = p.parent_path())
    chmod(p.c_str(), 0755);
  chmod(folder.c_str(), 0311); // may be entered and written, not listed
  // Exit code 0 when the refresh fails with its message and keeps the list.
  const auto refreshWithoutReadAccess = [&presets]() -> int {
    // The group has to go first, because after setuid the process no longer has the right to
    // change it. A process that is not root skips both calls.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
    testing::internal::CaptureStdout();
    const bool refreshed = presets.RefreshPresetList();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::vector<std::string> kept{"A", "Default"};
    if (refreshed || printed != "Error: reading preset folder\n") return 1;
    if (presets.GetLastMessage() != "Error: reading preset folder") return 2;
    return presets.PresetNames() == kept ? 0 : 4;
  };
  // Each failure has its own exit code, so the reported code tells which check went wrong: 1 for
  // the result or the printed text, 2 for the last message, 3 for giving up root and 4 for the
  // list.
  EXPECT_EXIT(std::exit(refreshWithoutReadAccess()), testing::ExitedWithCode(0), "");
  // Makes the folder readable again, since its contents cannot be listed for removal without that
  // right.
  chmod(folder.c_str(), 0755);
}

} // namespace
