#include "EditorTestPlug.h"
#include "TempDirectory.h"
#include "editor/PWPresetMenu.h"
#include "platform/window/HeadlessScreen.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

using korvel::window::HeadlessScreen;
using korvel::window::WindowHandle;

constexpr MouseModifiers kLeft{true, false, false, false, false};
// Centres of the bar's parts at 96 dpi.
constexpr int kPreviousX = 213, kNextX = 243, kSaveX = 530, kNameX = 380, kBarY = 172;

// Reads in binary so that two results can be compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Presets "A", "Default" and "b" (byte-wise order puts capitals first), each with its own Drive.
class PresetBarTest : public ::testing::Test {
protected:
  // A capture takes the plug-in's present values, so Drive is set before each one. Drive then goes
  // back to 0.5, the value the tests expect of "Default". The menu is rebuilt after the files are
  // written so that it lists them.
  PresetBarTest() {
    for (const auto& [name, drive] : {std::pair{"A", 0.25}, std::pair{"b", 0.75}}) {
      plug.GetParameter(kDrive)->SetFromNormalized(drive);
      plug.Manager().WritePreset(plug.Manager().CapturePreset(name), plug.Manager().PathOf(name));
    }
    plug.GetParameter(kDrive)->SetFromNormalized(0.5);
    plug.Manager().ApplyPreset(plug.Manager().FindPreset("Default"), true);
    plug.Manager().RebuildPresetMenu();
    window = plug.Graphics()->OpenWindow(screen.CreateFrame({0, 0, 800, 300}));
  }
  ~PresetBarTest() override { plug.Graphics()->CloseWindow(); }

  // The menu or dialog runs within the click, so its outcome can be checked as soon as this
  // returns.
  void Click(int x, int y) {
    plug.Graphics()->HandleMouseDown(x, y, kLeft);
    plug.Graphics()->HandleMouseUp(x, y, kLeft);
  }
  PWPresetMenu* Menu() const { return plug.Bar()->Menu(); }
  // Builds the menu afresh on each call without showing it, so it reports the ticks of that moment
  // and uses up no scripted answer.
  std::vector<std::pair<std::string, bool>> Entries() const {
    std::vector<std::pair<std::string, bool>> entries;
    const auto menu = Menu()->BuildMenu();
    for (int i = 0; i < menu->ItemCount(); ++i)
      entries.emplace_back(menu->Item(i)->Text(),
                           (menu->Item(i)->Flags() & PopupMenuItem::kChecked) != 0);
    return entries;
  }

  // Members are made in this order and destroyed in reverse. The folder must exist before the path
  // taken from it, and the screen before the plug-in, whose editor is sized for the density of the
  // screen it is made on. The click positions hold for 96 dpi.
  korvel::test::TempDirectory folder;
  std::filesystem::path presets = folder.Path() / "presets";
  HeadlessScreen screen{{96, 96}};
  EditorTestPlug plug{presets.string()};
  WindowHandle window = WindowHandle::None;
};

TEST_F(PresetBarTest, MenuListsThePresetsInOrderWithTheCurrentOneTicked) {
  using Entry = std::pair<std::string, bool>;
  EXPECT_EQ(Entries(), (std::vector<Entry>{{"A", false}, {"Default", true}, {"b", false}}));
  screen.ScriptMenuDismiss();
  Click(kNameX, kBarY);
  ASSERT_EQ(screen.ShownMenus().size(), 1u);
  const auto& shown = screen.ShownMenus()[0].menu.entries;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "A");
  EXPECT_NE(shown[1].flags & 4u, 0u);
}

TEST_F(PresetBarTest, ChoosingAnEntryAppliesItAndDismissingChangesNothing) {
  // Choices count from zero: "A" is 0, "Default" is 1 and "b" is 2.
  screen.ScriptMenuChoice({2});
  Click(kNameX, kBarY);
  EXPECT_EQ(Menu()->Caption(), "b");
  EXPECT_EQ(plug.Manager().CurrentIndex(), 2);
  EXPECT_NEAR(plug.Normalized(kDrive), 0.75, 1e-9);
  EXPECT_TRUE(Entries()[2].second);
  EXPECT_FALSE(Entries()[1].second);

  // Cleared first, so that the dirty flag checked below can only come from the dismissed menu.
  Menu()->MarkClean();
  screen.ScriptMenuDismiss();
  Click(kNameX, kBarY);
  EXPECT_EQ(Menu()->Caption(), "b");
  EXPECT_EQ(plug.Manager().CurrentIndex(), 2);
  EXPECT_NEAR(plug.Normalized(kDrive), 0.75, 1e-9);
  EXPECT_TRUE(Menu()->IsDirty()); // redrawn all the same
}

// Only a chosen index that names one of the counted entries is used: one past the count is not.
TEST_F(PresetBarTest, ChoiceBeyondTheEntryCountIsIgnored) {
  // With a count of 2 the valid choices are 0 and 1, so 2, the place of "b", is one past the end.
  Menu()->SetEntryCount(2);
  screen.ScriptMenuChoice({2});
  Click(kNameX, kBarY);
  EXPECT_EQ(Menu()->Caption(), "Default");
  EXPECT_EQ(plug.Manager().CurrentIndex(), 1);
  EXPECT_NEAR(plug.Normalized(kDrive), 0.5, 1e-9);
  EXPECT_TRUE(Entries()[1].second);
}

TEST_F(PresetBarTest, PreviousAndNextStopAtTheEndsOfTheList) {
  // The steps form one run that starts at "Default", index 1. The second and the last click meet
  // an end of the list and must leave everything as it was, without wrapping round.
  const struct {
    int x;
    int index;
    double drive;
    const char* caption;
  } steps[] = {{kPreviousX, 0, 0.25, "A"},
               {kPreviousX, 0, 0.25, "A"},
               {kNextX, 1, 0.5, "Default"},
               {kNextX, 2, 0.75, "b"},
               {kNextX, 2, 0.75, "b"}};
  for (const auto& step : steps) {
    Click(step.x, kBarY);
    EXPECT_EQ(plug.Manager().CurrentIndex(), step.index);
    EXPECT_NEAR(plug.Normalized(kDrive), step.drive, 1e-9);
    EXPECT_EQ(Menu()->Caption(), step.caption);
  }
}

TEST_F(PresetBarTest, SaveAsWritesIntoThePresetsFolderWhateverTheDialogShowed) {
  const std::filesystem::path elsewhere = folder.Path() / "elsewhere";
  // This folder really exists, so a save into it could succeed and the check that nothing landed
  // there means something.
  std::filesystem::create_directories(elsewhere);
  plug.GetParameter(kDrive)->SetFromNormalized(0.9);
  screen.ScriptFileName((elsewhere / "Warm.v2.pwp").string());
  Click(kSaveX, kBarY);
  EXPECT_TRUE(std::filesystem::exists(presets / "Warm.v2.pwp"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "Warm.v2.pwp"));
  // Only the final .pwp is dropped; the earlier dot belongs to the name.
  EXPECT_EQ(Menu()->Caption(), "Warm.v2");
  ASSERT_EQ(screen.ShownFileDialogs().size(), 1u);
  // Finding the path at position 0 makes this a prefix test, which also accepts a trailing
  // separator.
  EXPECT_EQ(screen.ShownFileDialogs()[0].request.initialFolder.rfind(presets.string(), 0), 0u);
  EXPECT_EQ(Entries().size(), 4u);

  // Drive is still 0.9, so overwriting "Default" would change its bytes. Both answers, with and
  // without the extension, name that same file.
  const std::string defaultBefore = ReadFile(presets / "Default.pwp");
  for (const char* answer : {"Default", "Default.pwp"}) {
    screen.ScriptFileName(answer);
    Click(kSaveX, kBarY);
    EXPECT_EQ(ReadFile(presets / "Default.pwp"), defaultBefore) << answer;
  }
  screen.ScriptFileCancel();
  Click(kSaveX, kBarY);
  EXPECT_EQ(Entries().size(), 4u);
}

// A name the preset file cannot hold is refused in a message box that says why, and the dialog
// comes back with that name in it; the next answer is saved.
TEST_F(PresetBarTest, SaveAsRefusesANameWithACommaAndAsksAgain) {
  plug.GetParameter(kDrive)->SetFromNormalized(0.9);
  screen.ScriptFileName((presets / "Warm, bright.pwp").string());
  screen.ScriptFileName((presets / "Warm bright.pwp").string());
  Click(kSaveX, kBarY);
  ASSERT_EQ(screen.ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(screen.ShownMessageBoxes()[0].text,
            "\"Warm, bright\" cannot be a preset name: it holds a comma, which separates a "
            "preset file's fields");
  ASSERT_EQ(screen.ShownFileDialogs().size(), 2u);
  EXPECT_EQ(screen.ShownFileDialogs()[1].request.initialName.rfind("Warm, bright", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(presets / "Warm, bright.pwp"));
  EXPECT_FALSE(std::filesystem::exists(presets / "Warm.pwp"));
  EXPECT_TRUE(std::filesystem::exists(presets / "Warm bright.pwp"));
  EXPECT_EQ(Menu()->Caption(), "Warm bright");
}

// A preset whose values cannot be read as written (a comma in its inner name moves each one
// field on) is not loaded: the box says so and the values stay.
TEST_F(PresetBarTest, ChoosingADamagedPresetShowsTheErrorAndChangesNothing) {
  std::ofstream(presets / "Shifted.pwp")
      << "Warm, bright,unused,unused,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0,0,0,0,0,0,0,0.5,0,";
  plug.Manager().RebuildPresetMenu(); // A, Default, Shifted, b
  plug.GetParameter(kDrive)->SetFromNormalized(0.9);
  screen.ScriptMenuChoice({2});
  Click(kNameX, kBarY);
  EXPECT_EQ(Menu()->Caption(), "Error: preset file damaged");
  EXPECT_NEAR(plug.Normalized(kDrive), 0.9, 1e-9);
  EXPECT_EQ(plug.Manager().CurrentIndex(), 1);
  EXPECT_TRUE(Entries()[1].second);
  EXPECT_FALSE(Entries()[2].second);
}

TEST_F(PresetBarTest, AFailedSaveShowsTheErrorInTheNameBox) {
  // A folder where the preset file would go cannot be opened for writing, not even by root.
  std::filesystem::create_directories(presets / "Keep.pwp");
  // The answer has no extension. The save adds .pwp and so runs into the folder made above.
  screen.ScriptFileName("Keep");
  Click(kSaveX, kBarY);
  EXPECT_EQ(Menu()->Caption(), "Error: unable to save preset");
}

// A state restore on a host thread shows its name and ticks its entry while the user paints
// and opens the list.
TEST_F(PresetBarTest, CaptionAndTicksAreSafeToChangeFromAnotherThread) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 740, 190);
  // Names of very different length alternate, so the text keeps changing size under the reader.
  // The last round, 399, is odd and divisible by 3, which leaves the long name shown and entry 0
  // ticked.
  std::thread restore([&] {
    for (int i = 0; i < 400; ++i) {
      Menu()->ShowText(i % 2 ? "a rather long preset name" : "x");
      Menu()->MarkEntry(i % 3);
    }
  });
  for (int i = 0; i < 50; ++i) {
    plug.Graphics()->PaintRegion({250, 160, 520, 185}, surface);
    screen.ScriptMenuDismiss();
    Click(kNameX, kBarY);
  }
  // The final caption and tick are settled only once the thread has ended, so the checks wait for
  // it.
  restore.join();
  EXPECT_EQ(Menu()->Caption(), "a rather long preset name");
  EXPECT_TRUE(Entries()[399 % 3].second);
  // Bytes that are not UTF-8 (a name from a foreign state) still paint, and later controls too.
  Menu()->ShowText("\xff\xfe broken");
  // Cairo puts a context into a lasting error state when given invalid UTF-8, and later drawing on
  // it does nothing. Painting the whole editor shows that the broken name does not cause this.
  EXPECT_TRUE(plug.Graphics()->PaintRegion({0, 0, 740, 190}, surface));
  EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

TEST(PresetBar, StartsWithDefaultEvenWhenTheRebuildReportsAnError) {
  korvel::test::TempDirectory folder;
  std::ofstream(folder.Path() / "file") << "not a folder";
  HeadlessScreen screen{{96, 96}};
  EditorTestPlug plug{(folder.Path() / "file" / "presets").string()};
  EXPECT_EQ(plug.Manager().GetLastMessage(), "Error: creating preset folder");
  EXPECT_EQ(plug.Bar()->Menu()->Caption(), "Default");
  EXPECT_EQ(plug.ControlsOf<PWPresetMenu>(), std::vector<PWPresetMenu*>{plug.Bar()->Menu()});
}

} // namespace
