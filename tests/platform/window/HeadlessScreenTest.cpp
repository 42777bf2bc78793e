/*
 * Drives a window system that works without a display and checks what its windows receive and
 * report. The fixture registers two window classes that share one recording procedure, and each
 * test creates windows whose user data points at a log. Input, time and painting move only when a
 * test calls for them, so the logs can be compared exactly. Menus, file dialogs and message boxes
 * take their answers from a script set beforehand. One further test covers the lookup of keys by
 * name.
 */
#include "platform/window/HeadlessScreen.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvel::window {
namespace {

// Records what a test window receives; a window's user data points at its log.
struct Log {
  // `kinds`, `positions` and `keyStates` grow together, one entry per message, so the same index
  // in each describes the same message. `timers` grows only on Timer messages.
  std::vector<MessageKind> kinds;
  std::vector<PointI> positions;
  std::vector<int> timers;
  std::vector<std::uint32_t> keyStates;
};

std::intptr_t RecordingProcedure(WindowHandle window, Message& message) {
  WindowSystem* system = CurrentWindowSystem();
  // A window without a log has 0 here and is simply not recorded. That includes messages arriving
  // before Make has stored the log.
  if (auto* log = reinterpret_cast<Log*>(system->GetUserData(window))) {
    log->kinds.push_back(message.kind);
    log->positions.push_back(message.position);
    log->keyStates.push_back(message.keyState);
    if (message.kind == MessageKind::Timer) log->timers.push_back(message.timerId);
  }
  // Recording never swallows a message; the default handling still follows.
  return system->DefaultProcedure(window, message);
}

class HeadlessScreenTest : public ::testing::Test {
protected:
  // The two classes differ only in asking for double clicks, so any difference in their logs comes
  // from that style.
  void SetUp() override {
    ASSERT_TRUE(screen.RegisterClass({"Recorder", &RecordingProcedure, 0}));
    ASSERT_TRUE(
        screen.RegisterClass({"DoubleRecorder", &RecordingProcedure, ClassStyle::DoubleClicks}));
  }

  // The log is attached after CreateWindow has returned, so messages sent during creation are not
  // in it. If the class is not registered the result is None.
  WindowHandle Make(const std::string& cls, WindowHandle parent, RectI bounds, Log* log,
                    std::uint32_t style = WindowStyle::Child | WindowStyle::Visible) {
    WindowCreation creation;
    creation.className = cls;
    creation.parent = parent;
    creation.bounds = bounds;
    creation.style = style;
    const WindowHandle w = screen.CreateWindow(creation);
    screen.SetUserData(w, reinterpret_cast<std::intptr_t>(log));
    return w;
  }

  static int Count(const Log& log, MessageKind kind) {
    int n = 0;
    for (MessageKind k : log.kinds)
      n += k == kind;
    return n;
  }

  // Logs outlive the screen, whose destruction still sends Destroy messages.
  Log& NewLog() { return logs.emplace_back(); }

  // A deque keeps references to its elements valid when it grows, so windows can hold pointers to
  // earlier logs. Members are destroyed in reverse order, so this has to stay declared before
  // `screen`.
  std::deque<Log> logs;
  HeadlessScreen screen;
};

TEST_F(HeadlessScreenTest, InstallsItselfAsTheCurrentSystem) {
  // Constructing the fixture's screen is enough; the procedures in these tests rely on it to reach
  // the screen.
  EXPECT_EQ(CurrentWindowSystem(), &screen);
}

TEST_F(HeadlessScreenTest, ClassesStayRegisteredWhileWindowsOfThemExist) {
  // SetUp has already registered this name, and a second registration is refused.
  EXPECT_FALSE(screen.RegisterClass({"Recorder", &RecordingProcedure, 0}));
  const WindowHandle frame = screen.CreateFrame({0, 0, 100, 100});
  const WindowHandle child = Make("Recorder", frame, {0, 0, 10, 10}, nullptr);
  ASSERT_NE(child, WindowHandle::None);
  // Refused while `child` exists; once that is destroyed the same call succeeds, and a repeat
  // fails because the class is gone.
  EXPECT_FALSE(screen.UnregisterClass("Recorder"));
  EXPECT_TRUE(screen.DestroyWindow(child));
  EXPECT_TRUE(screen.UnregisterClass("Recorder"));
  EXPECT_FALSE(screen.IsClassRegistered("Recorder"));
  EXPECT_FALSE(screen.UnregisterClass("Recorder"));
  EXPECT_EQ(Make("Recorder", frame, {0, 0, 10, 10}, nullptr), WindowHandle::None);
}

TEST_F(HeadlessScreenTest, ChildrenLiveInTheirParentsCoordinates) {
  const WindowHandle top = screen.CreateFrame({100, 50, 600, 450});
  const WindowHandle middle = screen.CreateFrame({10, 20, 410, 320}, top);
  Log& log = NewLog();
  const WindowHandle inner =
      Make("Recorder", middle, {5, 5, 105, 55}, &log, WindowStyle::MdiChild | WindowStyle::Visible);
  EXPECT_EQ(screen.GetParent(inner), middle);
  EXPECT_EQ(screen.GetRootAncestor(inner), top);
  EXPECT_TRUE(screen.GetStyle(inner) & WindowStyle::Child); // a document window is a child too
  // Offsets add up along the chain: 100 + 10 + 5 = 115 across and 50 + 20 + 5 = 75 down, with the
  // size of 100 by 50 unchanged.
  EXPECT_EQ(screen.GetWindowRect(inner), (RectI{115, 75, 215, 125}));
  // The inverse of the step above: 120 - 115 and 80 - 75 are both 5.
  EXPECT_EQ(screen.ScreenToClient(inner, {120, 80}), (PointI{5, 5}));

  // With KeepPosition the origin 0, 0 is ignored and only the size of 420 by 330 counts, so the
  // corner stays at 110, 70 on the screen and the far corner moves to 530, 400.
  ASSERT_TRUE(screen.SetWindowBounds(middle, {0, 0, 420, 330}, BoundsFlags::KeepPosition));
  EXPECT_EQ(screen.GetWindowRect(middle), (RectI{110, 70, 530, 400}));

  // Destroying the top window takes the whole chain with it, innermost first.
  screen.DestroyWindow(top);
  EXPECT_FALSE(screen.IsWindow(middle));
  EXPECT_FALSE(screen.IsWindow(inner));
  EXPECT_EQ(log.kinds.back(), MessageKind::Destroy);
  EXPECT_EQ(CurrentWindowSystem()->GetClassName(inner), "");
}

TEST_F(HeadlessScreenTest, TimersFireOnlyWhenTheClockAdvances) {
  const WindowHandle frame = screen.CreateFrame({0, 0, 100, 100});
  Log& log = NewLog();
  const WindowHandle w = Make("Recorder", frame, {0, 0, 10, 10}, &log);
  screen.SetTimer(w, 2, 25);
  screen.SetTimer(w, 7, 50);
  EXPECT_EQ(screen.TimerPeriod(w, 2), 25);
  // One unit short of the first period, so nothing may fire yet.
  screen.AdvanceClock(24);
  EXPECT_TRUE(log.timers.empty());
  // Takes the clock to 100 in a single step; every tick passed on the way is still delivered, in
  // order of its due time.
  screen.AdvanceClock(76);
  // Ticks at 25, 50 (timer 2 was started first, so it goes first), 50, 75, 100, 100.
  EXPECT_EQ(log.timers, (std::vector<int>{2, 2, 7, 2, 2, 7}));
  EXPECT_TRUE(screen.KillTimer(w, 2));
  EXPECT_FALSE(screen.TimerPeriod(w, 2).has_value());
  log.timers.clear();
  // Moves the clock from 100 to 150, where timer 7 is due once more. The stopped timer 2 would
  // have been due at 125 and 150.
  screen.AdvanceClock(50);
  EXPECT_EQ(log.timers, (std::vector<int>{7}));
  EXPECT_EQ(screen.Now(), 150);
}

TEST_F(HeadlessScreenTest, MouseGoesToTheDeepestWindowOrTheCapture) {
  const WindowHandle frame = screen.CreateFrame({0, 0, 300, 300});
  Log& outerLog = NewLog();
  Log& innerLog = NewLog();
  const WindowHandle outer = Make("Recorder", frame, {10, 10, 210, 210}, &outerLog);
  const WindowHandle inner = Make("Recorder", outer, {50, 50, 100, 100}, &innerLog);
  // The point is given in the outer window's coordinates and lies inside the inner one, which
  // therefore gets the click at 60 - 50 = 10 in both directions.
  screen.Click(outer, {60, 60});
  EXPECT_EQ(Count(innerLog, MessageKind::ButtonDown), 1);
  EXPECT_EQ(innerLog.positions.back(), (PointI{10, 10}));
  EXPECT_EQ(Count(outerLog, MessageKind::ButtonDown), 0);

  // With the capture on the outer window it receives moves far outside itself.
  screen.SetCapture(outer);
  // The key and the button stay down, so that the move below reports both in its key state.
  screen.HoldKey(Key::Shift, true);
  screen.PressButton(MouseButton::Left);
  screen.MoveMouse({400, 5});
  EXPECT_EQ(outerLog.kinds.back(), MessageKind::MouseMove);
  // The move is given in screen coordinates and the outer window starts at 10, 10, so 400, 5
  // becomes 390, -5. Under capture, negative positions are passed on as they are.
  EXPECT_EQ(outerLog.positions.back(), (PointI{390, -5}));
  EXPECT_EQ(outerLog.keyStates.back(), KeyState::LeftButton | KeyState::Shift);
  EXPECT_TRUE(screen.IsKeyDown(Key::Shift));
  EXPECT_FALSE(screen.IsKeyDown(Key::Alt));
  screen.DestroyWindow(outer);
  // Destroying the window that holds the capture must release it, or later mouse input would go to
  // a window that is gone.
  EXPECT_EQ(screen.GetCapture(), WindowHandle::None);
  (void)inner;
}

TEST_F(HeadlessScreenTest, DoubleClicksOnlyForClassesThatAskForThem) {
  const WindowHandle frame = screen.CreateFrame({0, 0, 300, 300});
  Log& plain = NewLog();
  Log& wanting = NewLog();
  const WindowHandle a = Make("Recorder", frame, {0, 0, 100, 100}, &plain);
  const WindowHandle b = Make("DoubleRecorder", frame, {100, 0, 200, 100}, &wanting);
  // One double click is two presses and two releases. The plain class sees both presses as
  // ButtonDown, while the other class gets the second one as DoubleClick instead.
  screen.DoubleClick(a, {5, 5});
  screen.DoubleClick(b, {5, 5});
  EXPECT_EQ(Count(plain, MessageKind::ButtonDown), 2);
  EXPECT_EQ(Count(plain, MessageKind::DoubleClick), 0);
  EXPECT_EQ(Count(wanting, MessageKind::ButtonDown), 1);
  EXPECT_EQ(Count(wanting, MessageKind::DoubleClick), 1);
  EXPECT_EQ(Count(wanting, MessageKind::ButtonUp), 2);
}

TEST_F(HeadlessScreenTest, KeysGoToTheFocusAndFramesRecordThem) {
  const WindowHandle frame = screen.CreateFrame({0, 0, 300, 300});
  Log& log = NewLog();
  const WindowHandle w = Make("Recorder", frame, {0, 0, 100, 100}, &log);
  screen.PressKey(Key::F1); // nobody has the focus: lost
  screen.SetFocus(w);
  EXPECT_EQ(log.kinds.back(), MessageKind::FocusGained);
  screen.PressKey(Key::A);
  EXPECT_EQ(Count(log, MessageKind::KeyDown), 1);
  EXPECT_EQ(Count(log, MessageKind::KeyUp), 1);
  // Moving the focus tells the window that loses it, which is why the log of `w` ends with
  // FocusLost.
  screen.SetFocus(frame);
  EXPECT_EQ(log.kinds.back(), MessageKind::FocusLost);
  screen.PressKey(Key::F1);
  // Only the last F1 is listed: the first was pressed without any focus, and A went to `w`.
  EXPECT_EQ(screen.ReceivedKeys(frame), (std::vector<Key>{Key::F1}));
}

// Replaces the procedure of an edit box and drops each x by not passing it on. The procedure it
// replaced is kept in the window's user data, so such a window cannot hold a log there.
std::intptr_t SwallowCharacters(WindowHandle window, Message& message) {
  if (message.kind == MessageKind::Character && message.character == U'x') return 0;
  auto previous = reinterpret_cast<WindowProcedure>(CurrentWindowSystem()->GetUserData(window));
  return previous(window, message);
}

TEST_F(HeadlessScreenTest, EditBoxTypesWithinItsLimitAndCanBeSubclassed) {
  const WindowHandle frame = screen.CreateFrame({0, 0, 300, 300});
  WindowCreation creation{
      "EDIT", "12.5", WindowStyle::Child | WindowStyle::Visible, frame, {10, 10, 110, 30}, nullptr};
  const WindowHandle edit = screen.CreateWindow(creation);
  ASSERT_NE(edit, WindowHandle::None);
  screen.SetTextLimit(edit, 5);
  // An end of -1 means the end of the text, so the four characters of "12.5" give the range 0 to
  // 4.
  screen.SetSelection(edit, 0, -1);
  EXPECT_EQ(screen.GetSelection(edit), (std::pair{0, 4}));
  screen.SetFocus(edit);
  screen.TypeText("7é");
  EXPECT_EQ(screen.GetText(edit), "7é"); // typing replaces the selection
  // Removes the whole é, although it takes two bytes in UTF-8: positions and limits count
  // characters.
  screen.PressKey(Key::Backspace);
  EXPECT_EQ(screen.GetText(edit), "7");
  // The 7 leaves room for four more characters, so 5 and 6 are dropped.
  screen.TypeText("123456");
  EXPECT_EQ(screen.GetText(edit), "71234"); // five characters at most

  const WindowProcedure previous = screen.SetProcedure(edit, &SwallowCharacters);
  ASSERT_NE(previous, nullptr);
  // Has to be in place before the window gets its next message, because SwallowCharacters calls
  // whatever is stored here.
  screen.SetUserData(edit, reinterpret_cast<std::intptr_t>(previous));
  screen.SetText(edit, "a");
  // Both x are swallowed and b lands after the a, so SetText has left the caret at the end of the
  // text.
  screen.TypeText("xbx");
  EXPECT_EQ(screen.GetText(edit), "ab");
  EXPECT_EQ(screen.GetProcedure(edit), &SwallowCharacters);
}

TEST_F(HeadlessScreenTest, UpdateRegionUnitesInvalidationsAndPaintingClearsIt) {
  const WindowHandle frame = screen.CreateFrame({0, 0, 300, 300});
  Log& log = NewLog();
  const WindowHandle w = Make("Recorder", frame, {0, 0, 200, 100}, &log);
  screen.PaintPending();
  EXPECT_EQ(Count(log, MessageKind::Paint), 1); // a new window is painted once
  EXPECT_TRUE(screen.GetUpdateRect(w).IsEmpty());
  // `a` and `b` together span 10, 5 to 60, 20. `outside` reaches beyond the 200 by 100 window and
  // counts only up to its edge.
  const RectI a{10, 10, 20, 20}, b{50, 5, 60, 15}, outside{190, 90, 400, 400};
  screen.Invalidate(w, &a, false);
  screen.Invalidate(w, &b, false);
  screen.Invalidate(w, &outside, false);
  EXPECT_EQ(screen.GetUpdateRect(w), (RectI{10, 5, 200, 100})); // clipped to the client area
  // Taking this part away shrinks the reported rectangle to the span of `a` and `b`, so the region
  // remembers more than one enclosing rectangle.
  screen.Validate(w, &outside);
  EXPECT_EQ(screen.GetUpdateRect(w), (RectI{10, 5, 60, 20}));
  // A null rectangle validates the whole window.
  screen.Validate(w, nullptr);
  screen.UpdateNow(w);
  EXPECT_EQ(Count(log, MessageKind::Paint), 1); // nothing to paint, no message
  screen.Invalidate(w, &a, false);
  screen.UpdateNow(w);
  EXPECT_EQ(Count(log, MessageKind::Paint), 2);
}

TEST_F(HeadlessScreenTest, CaptureComposesVisibleChildrenOverTheParent) {
  const WindowHandle frame = screen.CreateFrame({0, 0, 40, 40});
  const WindowHandle child = screen.CreateFrame({10, 10, 20, 20}, frame);
  screen.PaintPending();
  // The child covers the frame's pixels 10 to 19 in both directions. The drawing context is
  // destroyed before the session ends.
  PaintSession session = screen.BeginPaint(child);
  cairo_t* cr = cairo_create(session.surface);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  screen.EndPaint(child, session);

  // The caller owns the captured image and destroys it at the end of the test.
  cairo_surface_t* image = screen.CaptureWindow(frame);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(image), 40);
  // The stride is in bytes, so the row is found through a byte pointer before the pixels are read
  // as 32-bit values. The mask drops the top byte and leaves red, green and blue.
  const auto pixel = [&](int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(15, 15), 0xFF0000u);
  EXPECT_EQ(pixel(5, 5), 0x808080u); // the frame's own grey (0.5 rounds to 0x80)
  cairo_surface_destroy(image);
}

TEST_F(HeadlessScreenTest, MenusAnswerFromTheScript) {
  NativeMenu menu;
  menu.entries.push_back({"one", 0, 0, false, {}});
  menu.entries.push_back({"", 1, MenuFlags::Separator, false, {}});
  menu.entries.push_back({"off", 2, MenuFlags::Disabled, false, {}});
  MenuEntry sub{"more", 0, 0, true, {}};
  sub.submenu.push_back({"deep", 3, 0, false, {}});
  // push_back stores a copy, so the submenu has to be filled before this line.
  menu.entries.push_back(sub);

  // Each number is an index at one level of the menu: the fourth entry, then the first of its
  // submenu, whose id is 3.
  screen.ScriptMenuChoice({3, 0});
  EXPECT_EQ(screen.TrackPopupMenu(menu, {1, 2}, WindowHandle::None), 3);
  // None of these paths ends on an entry that can be chosen: a separator, a disabled entry, one
  // that only opens a submenu, an index past the end, and a step into an entry without a submenu.
  for (std::vector<int> path : {std::vector<int>{1}, {2}, {3}, {9}, {0, 0}}) {
    screen.ScriptMenuChoice(path);
    EXPECT_FALSE(screen.TrackPopupMenu(menu, {}, WindowHandle::None).has_value());
  }
  EXPECT_FALSE(screen.TrackPopupMenu(menu, {}, WindowHandle::None).has_value()); // unscripted
  // One successful choice, five refused paths and the unscripted call: a menu counts as shown even
  // when nothing was chosen.
  ASSERT_EQ(screen.ShownMenus().size(), 7u);
  EXPECT_EQ(screen.ShownMenus()[0].screenPoint, (PointI{1, 2}));
}

TEST_F(HeadlessScreenTest, FileDialogsResolveTypedNames) {
  const std::string folder = ::testing::TempDir();
  FileDialogRequest save;
  save.kind = FileDialogKind::Save;
  save.initialFolder = folder;
  save.defaultExtension = "pwp";
  save.pathMustExist = true;
  // The four answers are queued and used up in this order, one for each dialog shown below.
  screen.ScriptFileName("Warm");
  screen.ScriptFileName("Warm.txt");
  screen.ScriptFileName("no/such/folder/x");
  screen.ScriptFileCancel();
  const std::string base = (std::filesystem::path(folder) / "Warm").string();
  // No extension was typed, so the default one is added; the typed .txt of the next answer is kept
  // as it is.
  EXPECT_EQ(screen.ShowFileDialog(save), base + ".pwp");
  EXPECT_EQ(screen.ShowFileDialog(save), base + ".txt");
  // The folder in the third answer does not exist and pathMustExist is set, so no path comes back.
  // The fourth answer is the cancel.
  EXPECT_FALSE(screen.ShowFileDialog(save).has_value());
  EXPECT_FALSE(screen.ShowFileDialog(save).has_value());

  FileDialogRequest open;
  open.fileMustExist = true;
  open.initialFolder = folder;
  screen.ScriptFileName("missing-file.pwp");
  EXPECT_FALSE(screen.ShowFileDialog(open).has_value());
  // Refused and cancelled dialogs are counted too: four for saving and one for opening.
  EXPECT_EQ(screen.ShownFileDialogs().size(), 5u);
}

TEST_F(HeadlessScreenTest, UnansweredMessageBoxesTakeTheWayOut) {
  struct Case {
    int type;
    int expected;
  };
  for (const Case c : {Case{MessageBoxType::Ok, MessageBoxResult::Ok},
                       Case{MessageBoxType::OkCancel, MessageBoxResult::Cancel},
                       Case{MessageBoxType::YesNo, MessageBoxResult::No},
                       Case{MessageBoxType::YesNoCancel, MessageBoxResult::Cancel}}) {
    // Nothing is scripted yet. The answer is Cancel where the box offers it, No for a plain yes or
    // no question, and Ok where that is the only button.
    EXPECT_EQ(screen.ShowMessageBox(WindowHandle::None, "t", "c", c.type), c.expected);
  }
  // A scripted answer takes precedence over the No that the same type of box gave above.
  screen.ScriptMessageBoxAnswer(MessageBoxResult::Yes);
  EXPECT_EQ(screen.ShowMessageBox(WindowHandle::None, "t", "c", MessageBoxType::YesNo),
            MessageBoxResult::Yes);
}

TEST(KeyNames, MapToKeys) {
  struct Case {
    const char* name;
    Key key;
  };
  // Digits and letters are found by their distance from Digit0 and A, so those keys must have
  // consecutive values; q is 16 places after a, and lower case is accepted. Function key numbers
  // outside the known ones and shortened names give None.
  for (const Case c :
       {Case{"Escape", Key::Escape}, Case{"F1", Key::F1}, Case{"F12", Key::F12},
        Case{"7", static_cast<Key>(static_cast<int>(Key::Digit0) + 7)},
        Case{"q", static_cast<Key>(static_cast<int>(Key::A) + 16)}, Case{"F13", Key::None},
        Case{"F0", Key::None}, Case{"", Key::None}, Case{"Esc", Key::None}}) {
    EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
  }
}

} // namespace
} // namespace korvel::window
