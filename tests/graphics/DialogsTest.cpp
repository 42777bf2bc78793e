/*
 * Drives an editor's text entry box, popup menus, file, colour and message dialogs, URL opening,
 * clipboard and folder lookups against a simulated screen. The fixture opens one editor inside two
 * nested host frames. A test scripts the user's answer first, because the call returns with the
 * result, and then reads back what the screen recorded. The text entry box differs: it finishes on
 * a timer tick, so those tests advance the clock before they look at the parameter or the control.
 */
#include "GraphicsTestSupport.h"
#include "TempDirectory.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

namespace korvel::test {
namespace {

using window::HeadlessScreen;
using window::WindowHandle;

class Dialogs : public ::testing::Test {
protected:
  Dialogs() : graphics(new IPlugGraphics(&plug, nullptr, kTestEditorWidth, kTestEditorHeight)) {
    control = new RecordingControl(&plug, {100, 50, 160, 80}, 0);
    control->promptDisabled = false;
    graphics->AttachControl(control);
    plug.RefreshParameterControls();
    hostTop = screen.CreateFrame({0, 0, 1000, 500});
    // The editor lies at the origin of this frame, so a point of the editor is 20 further right
    // and 30 further down on the screen. The expected screen positions in the tests rest on this
    // offset: the control's left top corner (100, 50) becomes (120, 80).
    hostParent = screen.CreateFrame({20, 30, 900, 400}, hostTop);
    editor = graphics->OpenWindow(hostParent);
  }

  WindowHandle Box() const { return graphics->GetTextEntryWindow(); }
  // Opens the box for `paramIdx` (or free text with -1) the way the editor does.
  void OpenEntry(int paramIdx) {
    control->paramIdx = paramIdx;
    if (paramIdx >= 0) {
      control->PromptForValue(control->rect);
    } else {
      graphics->CreateTextEntry(control, control->textStyle, control->rect, "", nullptr);
    }
    // A fatal assertion returns from this helper only; the calling test runs on after it.
    ASSERT_NE(Box(), WindowHandle::None);
  }
  // Advances the clock by one full timer period, taken from the editor's own frame rate, so that a
  // pending commit or cancel is carried out.
  void Tick() { screen.AdvanceClock(IGraphicsWin::TimerPeriodFor(graphics->FrameRate())); }

  // On the edited control, just below its box (which is 2 pixels shorter than the control).
  static constexpr window::PointI kBesideTheBox{130, 79};

  // Declared ahead of plug, so it is built first and destroyed last: the graphics object that plug
  // owns still has a screen when it goes.
  HeadlessScreen screen;
  GestureRecordingPlug plug;
  IPlugGraphics* graphics; // owned by plug
  RecordingControl* control;
  WindowHandle hostTop{}, hostParent{}, editor{};
};

// Typing "1a2.5" yields "12.5" and not "0.012.5", so the typed text replaces the initial value,
// and the letter is dropped on the way in.
TEST_F(Dialogs, TextEntryFiltersTypingForNumbers) {
  OpenEntry(0); // Gain, a Double from -12 to 12 dB
  EXPECT_EQ(screen.GetText(Box()), "0.0");
  EXPECT_EQ(screen.GetParent(Box()), editor);
  EXPECT_EQ(screen.GetWindowRect(Box()), (window::RectI{120, 80, 180, 108})); // 2 px shorter
  EXPECT_EQ(screen.GetFocus(), Box());
  screen.TypeText("1a2.5");
  EXPECT_EQ(screen.GetText(Box()), "12.5");

  control->paramIdx = 1;
  graphics->CancelTextEntry();
  Tick();
  // A Bool (prompting for one opens a menu, so the box is opened directly): digits and signs only.
  graphics->CreateTextEntry(control, control->textStyle, control->rect, "", plug.GetParameter(2));
  // The filter judges single characters, not the number as a whole: the point and the x go, yet a
  // sign after the digit stays.
  screen.TypeText("+1.x-");
  EXPECT_EQ(screen.GetText(Box()), "+1-");
}

TEST_F(Dialogs, TextEntryEndsByEnterEscapeClickOrWheel) {
  enum class Finish { Enter, Escape, ClickOnEditor, Wheel };
  struct Case {
    Finish finish;
    bool applied;
  };
  for (const Case c : {Case{Finish::Enter, true}, Case{Finish::Escape, false},
                       Case{Finish::ClickOnEditor, true}, Case{Finish::Wheel, false}}) {
    // Each round starts from 0, or the 6 committed by an earlier round would show up in a round
    // that must discard its text.
    plug.GetParameter(0)->SetValue(0.0);
    plug.RefreshParameterControls();
    control->calls.clear();
    OpenEntry(0);
    screen.TypeText("6");
    switch (c.finish) {
    case Finish::Enter:
      screen.PressKey(window::Key::Enter);
      break;
    case Finish::Escape:
      screen.PressKey(window::Key::Escape);
      break;
    case Finish::ClickOnEditor:
      screen.Click(editor, kBesideTheBox);
      break;
    case Finish::Wheel:
      screen.Wheel(editor, {5, 5}, 120);
      break;
    }
    EXPECT_NE(Box(), WindowHandle::None); // the box closes at the next tick
    Tick();
    EXPECT_EQ(Box(), WindowHandle::None);
    EXPECT_DOUBLE_EQ(plug.GetParameter(0)->Value(), c.applied ? 6.0 : 0.0)
        << static_cast<int>(c.finish);
    EXPECT_TRUE(control->calls.empty()); // the click reached no control
  }
}

// The click that commits in the test above cancels here, because this box has lost the focus and
// regained it. That leaves the state at kFocused, in which the box stays open through a tick but a
// press on the editor discards the text: 5 was typed and the parameter stays 0.
TEST_F(Dialogs, ClickWhileTheBoxHasRegainedTheFocusCancels) {
  OpenEntry(0);
  screen.TypeText("5");
  screen.SetFocus(hostTop); // focus away commits ...
  screen.SetFocus(Box());   // ... unless the box gets it back before the tick
  EXPECT_EQ(graphics->GetTextEntryState(), TextEntryBox::kFocused);
  Tick(); // state 1 is neither commit nor cancel: the box stays
  ASSERT_NE(Box(), WindowHandle::None);
  screen.SetFocus(hostTop);
  screen.SetFocus(Box());
  control->calls.clear();
  screen.Click(editor, kBesideTheBox);
  Tick();
  EXPECT_EQ(Box(), WindowHandle::None);
  EXPECT_DOUBLE_EQ(plug.GetParameter(0)->Value(), 0.0);
  EXPECT_TRUE(control->calls.empty()); // neither the press nor its release reached the control
  screen.Click(editor, kBesideTheBox); // the next click is the control's again
  EXPECT_EQ(control->calls, (std::vector<std::string>{"down", "up"}));
}

// A cancel must not be kept for later: if it stayed pending, the tick after OpenEntry would close
// a box nobody had cancelled.
TEST_F(Dialogs, ACancelWithoutABoxLeavesTheNextBoxOpen) {
  graphics->CancelTextEntry();
  Tick();
  OpenEntry(0);
  Tick();
  EXPECT_NE(Box(), WindowHandle::None);
}

TEST_F(Dialogs, CommittedTextMatchesDisplayTextsOrNumbers) {
  struct Case {
    int paramIdx;
    double before;
    const char* text;
    double expected;
  };
  // Apart from "abc", each expected value differs from the one before, so a commit that never
  // arrives is noticed. A Bool does not keep its value on unknown text: "maybe" takes it from 1 to
  // 0. In "42%" the number is read and the sign after it ignored.
  for (const Case c :
       {Case{3, 0.0, "Cold", 1.0}, Case{3, 1.0, "Warm", 0.0}, Case{2, 0.0, "on", 1.0},
        // Text that holds no number leaves a number parameter as it was.
        Case{2, 1.0, "maybe", 0.0}, Case{1, 10.0, "42%", 42.0}, Case{1, 10.0, "abc", 10.0},
        Case{0, 1.0, "-3.5", -3.5}}) {
    plug.GetParameter(c.paramIdx)->SetValue(c.before);
    control->paramIdx = c.paramIdx;
    graphics->CreateTextEntry(control, control->textStyle, control->rect, "",
                              plug.GetParameter(c.paramIdx));
    screen.SetText(Box(), c.text); // pasted: no typing filter
    screen.PressKey(window::Key::Enter);
    Tick();
    EXPECT_DOUBLE_EQ(plug.GetParameter(c.paramIdx)->Value(), c.expected) << c.text;
  }
}

TEST_F(Dialogs, FreeTextGoesBackToTheControl) {
  OpenEntry(-1);
  screen.TypeText("Warm Tape é");
  screen.PressKey(window::Key::Enter);
  Tick();
  EXPECT_EQ(control->textFromEntry, "Warm Ta"); // seven characters: the default limit
  // The control's limit and the limit on reading apply together: with 40 allowed and 40 typed, 31
  // arrive.
  control->textEntryMaxLength = 40;
  OpenEntry(-1);
  screen.TypeText(std::string(40, 'x'));
  screen.PressKey(window::Key::Enter);
  Tick();
  EXPECT_EQ(control->textFromEntry, std::string(31, 'x')); // at most 31 are read
}

TEST_F(Dialogs, BoxColoursComeFromTheControlsStyle) {
  control->textStyle.entryBackground = {255, 10, 20, 30};
  control->textStyle.entryForeground = {255, 200, 210, 220};
  OpenEntry(-1);
  screen.PaintPending();
  cairo_surface_t* shot = screen.CaptureWindow(editor);
  // One pixel inside the top left corner of the box at (100, 50). The colour's first component is
  // alpha, so 10, 20, 30 read back as 0A, 14, 1E.
  EXPECT_EQ(PixelAt(shot, 101, 51), 0x0A141Eu);
  cairo_surface_destroy(shot);
}

TEST_F(Dialogs, MenusAreNumberedAndChosenDepthFirst) {
  PopupMenu menu(PopupMenu::kPrefix2);
  menu.AddItem("Default");
  menu.AddItem("Warm", PopupMenuItem::kChecked);
  menu.AddSeparator();
  menu.AddItem("Bright", PopupMenuItem::kDisabled);
  auto sub = std::make_unique<PopupMenu>();
  sub->AddItem("x");
  sub->AddItem("y");
  // Taken before the move, which leaves sub empty; menu owns the submenu from then on.
  PopupMenu* subMenu = sub.get();
  // Index 0 puts the submenu ahead of the items already added, so it gets number 01 and Default
  // moves to 02. The separator shows no number but uses up 04.
  menu.AddSubmenu("More", std::move(sub), 0);

  // A scripted choice is a path of indices: entry 0 of the root, then entry 1 of its submenu. The
  // call returns the menu that holds the chosen item, so the root's own ChosenIndex stays at -1.
  screen.ScriptMenuChoice({0, 1});
  PopupMenu* chosen = graphics->ShowPopupMenu(menu, {10, 20, 50, 40});
  ASSERT_EQ(chosen, subMenu);
  EXPECT_EQ(subMenu->ChosenIndex(), 1);
  EXPECT_EQ(menu.ChosenIndex(), -1);

  const auto& shown = screen.ShownMenus().back();
  EXPECT_EQ(shown.owner, editor);
  EXPECT_EQ(shown.screenPoint, (window::PointI{30, 70})); // left-bottom corner on screen
  std::vector<std::string> texts;
  for (const auto& e : shown.menu.entries)
    texts.push_back(e.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"01: More", "02: Default", "03: Warm", "", "05: Bright"}));
  EXPECT_EQ(shown.menu.entries[2].flags, window::MenuFlags::Checked);
  EXPECT_EQ(shown.menu.entries[4].flags, window::MenuFlags::Disabled);
  // Counted from 0, the root's entries take 0 to 4, separator included, then x takes 5 and y 6.
  EXPECT_EQ(shown.menu.entries[0].submenu[1].commandId, 6); // after the root's five ids
  EXPECT_EQ(shown.result, 6);

  screen.ScriptMenuChoice({2});
  EXPECT_EQ(graphics->ShowPopupMenu(menu, {}), &menu);
  EXPECT_EQ(menu.ChosenIndex(), 2);
}

TEST_F(Dialogs, DismissedMenuReturnsNullAndRepaints) {
  // Settles the exposure of the newly opened window first, so that the one extra draw counted
  // below comes from the menu.
  screen.PaintPending();
  const int before = control->draws;
  PopupMenu menu;
  menu.AddItem("a");
  EXPECT_EQ(graphics->ShowPopupMenu(menu, {}), nullptr); // unscripted: dismissed
  screen.PaintPending();
  EXPECT_EQ(control->draws, before + 1);
  EXPECT_EQ(menu.ChosenIndex(), -1);
}

// A parameter with display texts is edited through a menu: the entry for the current value is
// checked, and choosing entry 1 sets the value 1 at once, without a tick.
TEST_F(Dialogs, ParameterMenuOffersTheDisplayTexts) {
  control->paramIdx = 2; // Bypass: "off", "on"
  plug.GetParameter(2)->SetValue(0.0);
  screen.ScriptMenuChoice({1});
  control->PromptForValue(control->rect);
  const auto& shown = screen.ShownMenus().back();
  ASSERT_EQ(shown.menu.entries.size(), 2u);
  EXPECT_EQ(shown.menu.entries[0].text, "off");
  EXPECT_EQ(shown.menu.entries[0].flags, window::MenuFlags::Checked);
  EXPECT_DOUBLE_EQ(plug.GetParameter(2)->Value(), 1.0);
  EXPECT_EQ(Box(), WindowHandle::None);

  control->promptDisabled = true;
  control->PromptForValue(control->rect);
  EXPECT_EQ(screen.ShownMenus().size(), 1u);
}

TEST_F(Dialogs, SaveDialogFiltersAndCompletesTheExtension) {
  TempDirectory folder;
  const std::string dir = folder.Path().string();
  struct Case {
    const char* extensions;
    const char* pattern;
    const char* typed;
    const char* expectedName;
  };
  // A name without an extension gets the first one listed, while "Cold.txt" keeps its own. All
  // extensions share one filter, joined by semicolons.
  for (const Case c : {Case{"pwp", "*.pwp", "Warm", "Warm.pwp"},
                       Case{"pwp txt", "*.pwp;*.txt", "Cold.txt", "Cold.txt"}}) {
    std::string fileName;
    std::string directory = dir;
    screen.ScriptFileName(c.typed);
    graphics->PromptForFile(fileName, IGraphics::kFileSave, directory, c.extensions);
    const auto& request = screen.ShownFileDialogs().back().request;
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].pattern, c.pattern);
    EXPECT_EQ(request.filters[0].description, c.pattern);
    EXPECT_EQ(request.defaultExtension, "pwp");
    EXPECT_TRUE(request.overwritePrompt && request.pathMustExist);
    EXPECT_EQ(request.owner, editor);
    EXPECT_EQ(fileName, dir + "/" + c.expectedName);
    EXPECT_EQ(directory, dir + "/");
  }
  std::string fileName = "keep";
  std::string directory = dir;
  screen.ScriptFileCancel();
  graphics->PromptForFile(fileName, IGraphics::kFileOpen, directory, "pwp");
  EXPECT_TRUE(screen.ShownFileDialogs().back().request.fileMustExist);
  EXPECT_EQ(fileName, "");

  fileName = "keep";
  screen.ScriptFileName(dir);
  std::string chosenFolder;
  // Folder mode answers through the directory argument, with no slash added, and leaves fileName
  // alone.
  graphics->PromptForFile(fileName, IGraphics::kFileFolder, chosenFolder, "");
  EXPECT_EQ(chosenFolder, dir);
  EXPECT_EQ(fileName, "keep");

  graphics->CloseWindow();
  const std::size_t shown = screen.ShownFileDialogs().size();
  graphics->PromptForFile(fileName, IGraphics::kFileSave, directory, "pwp");
  EXPECT_EQ(fileName, "");
  EXPECT_EQ(screen.ShownFileDialogs().size(), shown); // no window: nothing shown
}

TEST_F(Dialogs, MessageBoxesBelongToTheHostsTopWindow) {
  screen.ScriptMessageBoxAnswer(window::MessageBoxResult::Yes);
  EXPECT_EQ(graphics->ShowMessageBox("Overwrite?", "Korvel", window::MessageBoxType::YesNo),
            window::MessageBoxResult::Yes);
  EXPECT_EQ(screen.ShownMessageBoxes().back().owner, hostTop);
  EXPECT_EQ(screen.ShownMessageBoxes().back().caption, "Korvel");

  // Once the host's windows are gone, a top window of the remembered class stands in.
  screen.DestroyWindow(hostTop);
  // The new frame is not related to the destroyed one except by its window class, which is how it
  // is found.
  const WindowHandle newTop = screen.CreateFrame({0, 0, 300, 300});
  graphics->ShowMessageBox("Saved", "Korvel", window::MessageBoxType::Ok);
  EXPECT_EQ(screen.ShownMessageBoxes().back().owner, newTop);
}

TEST_F(Dialogs, OpenUrlAsksFirstAndReportsFailure) {
  screen.ScriptMessageBoxAnswer(window::MessageBoxResult::No);
  // With the connection off, a call that went on after the declined question would add the
  // "Offline" box, so a count of one proves that it stopped there.
  screen.SetInternetConnection(false);
  EXPECT_FALSE(graphics->OpenUrl("https://example.org", "Web", "Open?", "Offline"));
  EXPECT_EQ(screen.ShownMessageBoxes().size(), 1u); // declined: no error box either
  EXPECT_TRUE(screen.OpenedUrls().empty());

  EXPECT_FALSE(graphics->OpenUrl("https://example.org", "Web", nullptr, "Offline"));
  EXPECT_EQ(screen.ShownMessageBoxes().back().text, "Offline");
  screen.SetInternetConnection(true);
  screen.ScriptMessageBoxAnswer(window::MessageBoxResult::Yes);
  EXPECT_TRUE(graphics->OpenUrl("https://example.org", "Web", "Open?", "Offline"));
  EXPECT_EQ(screen.OpenedUrls(), (std::vector<std::string>{"https://example.org"}));
}

TEST_F(Dialogs, ColourChooserWritesBackOnlyOnOk) {
  Color color{128, 1, 2, 3};
  screen.ScriptColor({40, 50, 60});
  EXPECT_TRUE(graphics->PromptForColor(color, "Lamp colour"));
  EXPECT_EQ(color, (Color{128, 40, 50, 60}));
  const auto& first = screen.ShownColorDialogs().back();
  EXPECT_EQ(first.request.title, "Lamp colour");
  EXPECT_EQ(first.request.initial, (window::Rgb{1, 2, 3}));
  // Read out before the next dialog adds to the record. Both dialogs must receive the same
  // pointer, so that colours the user mixes in one are there in the next.
  auto* customColors = first.request.customColors;
  EXPECT_FALSE(graphics->PromptForColor(color, nullptr)); // unscripted: cancelled
  EXPECT_EQ(color, (Color{128, 40, 50, 60}));
  EXPECT_EQ(screen.ShownColorDialogs().back().request.customColors, customColors);
  graphics->CloseWindow();
  EXPECT_FALSE(graphics->PromptForColor(color, nullptr));
  EXPECT_EQ(screen.ShownColorDialogs().size(), 2u);
}

TEST_F(Dialogs, ClipboardAndFolders) {
  std::string text = "stale";
  EXPECT_FALSE(graphics->GetTextFromClipboard(text));
  EXPECT_EQ(text, "");
  // The byte FF cannot occur in UTF-8; it comes back as U+FFFD, encoded EF BF BD.
  screen.SetClipboardText("12.5 dB\xFF");
  EXPECT_TRUE(graphics->GetTextFromClipboard(text));
  EXPECT_EQ(text, "12.5 dB\xEF\xBF\xBD");

  std::string path;
  graphics->GetHostPath(path);
  EXPECT_EQ(path, window::HostProgramFile().parent_path().string() + "/");
  graphics->GetPluginPath(path); // the graphics code is linked into this program
  EXPECT_EQ(path, window::HostProgramFile().parent_path().string() + "/");
  TemporaryHome home;
  // With XDG_DATA_HOME unset, the data folder falls back to .local/share under the home directory.
  ScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
  graphics->GetDesktopPath(path);
  EXPECT_EQ(path, (home.Path() / "Desktop").string());
  graphics->GetUserAppDataPath(path);
  EXPECT_EQ(path, (home.Path() / ".local" / "share").string());
}

} // namespace
} // namespace korvel::test
