/*
 * Checks the editor window against a simulated screen: its size at different screen densities, its
 * timer, how it opens, closes and reopens inside a host's frames, and how mouse, keys and wheel
 * reach the controls. Tests with controls attach them before opening the window, feed input or
 * clock time through the screen, and then compare the recorded calls, gesture events and draws.
 * The window class and the count of open windows are shared between editors, so the expected
 * counts assume that no other test has left a window open.
 */
#include "GraphicsTestSupport.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

namespace korvel::test {
namespace {

using window::HeadlessScreen;
using window::HeadlessScreenSettings;
using window::RectI;
using window::WindowHandle;

TEST(EditorScale, FollowsTheScreenDensity) {
  struct Case {
    int dpiX, dpiY;
    double scale, raw;
    int width, height;
  };
  // The scale is held at 1 for a sparse screen while the raw value is not: 72 / 96 gives 0.75, yet
  // the editor keeps 740 by 190. Sizes are cut to whole pixels, as 190 * 1.25 = 237.5 gives 237.
  // In the last case the mean is 120.5, taken as 120.
  for (const Case c : {Case{96, 96, 1.0, 1.0, 740, 190}, Case{120, 120, 1.25, 1.25, 925, 237},
                       Case{144, 144, 1.5, 1.5, 1110, 285}, Case{72, 72, 1.0, 0.75, 740, 190},
                       Case{96, 145, 1.25, 1.25, 925, 237}}) { // (96 + 145) / 2 = 120
    HeadlessScreen screen({c.dpiX, c.dpiY});
    GestureRecordingPlug plug;
    auto* graphics = new IPlugGraphics(&plug, nullptr, kTestEditorWidth, kTestEditorHeight);
    EXPECT_DOUBLE_EQ(graphics->QueryDpiScale(), c.scale) << c.dpiX << "x" << c.dpiY;
    EXPECT_DOUBLE_EQ(graphics->RawDpiScale(), c.raw);
    EXPECT_EQ(graphics->Width(), c.width);
    EXPECT_EQ(graphics->Height(), c.height);
    EXPECT_EQ(graphics->BaseWidth(), c.width);
    EXPECT_EQ(graphics->BaseHeight(), c.height);
    // The arguments are left, top, width and height, while Rect holds edges, hence 10 + 30 = 40
    // and 20 + 40 = 60 before scaling; at 1.25 the result is {12.5, 25, 50, 75}.
    const Rect scaled = graphics->MakeScaledRect(10, 20, 30, 40);
    EXPECT_EQ(scaled, (Rect{10 * c.scale, 20 * c.scale, 40 * c.scale, 60 * c.scale}));

    // The screenshot of the open editor has the editor's size.
    const WindowHandle host = screen.CreateFrame({0, 0, 1200, 400});
    const WindowHandle editor = graphics->OpenWindow(host);
    TempDirectory folder;
    const std::string png = (folder.Path() / "editor.png").string();
    ASSERT_TRUE(screen.WriteWindowPng(editor, png));
    cairo_surface_t* read = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(read), c.width);
    EXPECT_EQ(cairo_image_surface_get_height(read), c.height);
    cairo_surface_destroy(read);
  }
}

TEST(EditorTimer, PeriodFollowsTheFrameRate) {
  struct Case {
    int fps, period;
  };
  // 40 and 50 frames a second give 1000 / fps milliseconds; 60 and 100 both end at 15, and a rate
  // of 0 gets the same 25 ms as 40 frames a second.
  for (const Case c : {Case{40, 25}, Case{50, 20}, Case{100, 15}, Case{60, 15}, Case{0, 25}}) {
    HeadlessScreen screen;
    GestureRecordingPlug plug;
    IGraphicsWin graphics(&plug, 100, 50, c.fps);
    EXPECT_EQ(IGraphicsWin::TimerPeriodFor(graphics.FrameRate()), c.period) << c.fps;
    const WindowHandle editor = graphics.OpenWindow(screen.CreateFrame({0, 0, 200, 200}));
    EXPECT_EQ(screen.TimerPeriod(editor, IGraphicsWin::kRedrawTimerId), c.period);
  }
}

class EditorWindow : public ::testing::Test {
protected:
  EditorWindow()
      : graphics(new IPlugGraphics(&plug, nullptr, kTestEditorWidth, kTestEditorHeight)) {}

  RecordingControl* Add(const Rect& r, int paramIdx = -1) {
    auto* control = new RecordingControl(&plug, r, paramIdx);
    graphics->AttachControl(control);
    return control;
  }
  // The editor's origin on screen is (110, 110), the sum of both frames' offsets. Each call makes
  // new host frames, so a test may call it again after the old ones are destroyed.
  WindowHandle Open() {
    hostTop = screen.CreateFrame({100, 100, 1000, 500});
    hostParent = screen.CreateFrame({10, 10, 800, 300}, hostTop);
    editor = graphics->OpenWindow(hostParent);
    return editor;
  }

  HeadlessScreen screen;
  GestureRecordingPlug plug;
  IPlugGraphics* graphics; // owned by plug
  WindowHandle hostTop{}, hostParent{}, editor{};
};

TEST_F(EditorWindow, OpensAsChildAndRegistersTheClassWhileOpen) {
  EXPECT_EQ(graphics->OpenWindow(WindowHandle::None), WindowHandle::None);
  EXPECT_FALSE(screen.IsClassRegistered("IPlugWndClass"));
  ASSERT_NE(Open(), WindowHandle::None);
  EXPECT_TRUE(graphics->IsWindowOpen());
  EXPECT_EQ(screen.GetParent(editor), hostParent);
  EXPECT_EQ(screen.GetClassName(editor), "IPlugWndClass");
  EXPECT_EQ(screen.GetWindowRect(editor), (RectI{110, 110, 850, 300}));
  EXPECT_EQ(screen.GetFocus(), editor);

  GestureRecordingPlug otherPlug;
  auto* other = new IPlugGraphics(&otherPlug, nullptr, kTestEditorWidth, kTestEditorHeight);
  other->OpenWindow(hostParent);
  // Both editors use one window class: it stays registered until the last of them closes, and the
  // next opening registers it afresh.
  EXPECT_EQ(IGraphicsWin::OpenWindowCount(), 2);
  graphics->CloseWindow();
  EXPECT_TRUE(screen.IsClassRegistered("IPlugWndClass"));
  other->CloseWindow();
  EXPECT_FALSE(screen.IsClassRegistered("IPlugWndClass"));
  EXPECT_FALSE(screen.IsWindow(editor));
  ASSERT_NE(graphics->OpenWindow(hostParent), WindowHandle::None);
  EXPECT_TRUE(screen.IsClassRegistered("IPlugWndClass"));
}

TEST_F(EditorWindow, OpeningAgainKeepsPositionAndSize) {
  Open();
  // The bounds are edges relative to the parent, so {30, 40, 500, 200} lies at {140, 150, 610,
  // 310} on screen. Opening again replaces the window, so the old handle dies and the count stays
  // 1, yet the new window takes over these bounds instead of the initial 740 by 190.
  screen.SetWindowBounds(editor, {30, 40, 500, 200}, 0);
  const WindowHandle again = graphics->OpenWindow(hostParent);
  EXPECT_NE(again, editor);
  EXPECT_FALSE(screen.IsWindow(editor));
  EXPECT_EQ(screen.GetWindowRect(again), (RectI{140, 150, 610, 310}));
  EXPECT_EQ(IGraphicsWin::OpenWindowCount(), 1);
}

TEST_F(EditorWindow, CloseMessageAndHostDestructionCloseTheEditor) {
  Open();
  window::Message close;
  close.kind = window::MessageKind::Close;
  screen.SendMessage(editor, close);
  EXPECT_FALSE(graphics->IsWindowOpen());
  EXPECT_FALSE(screen.IsWindow(editor));

  Open();
  // Destroying the outer frame takes the editor with it, with no call to CloseWindow from this
  // test. The graphics object has to notice, or it would go on counting a dead window as open.
  screen.DestroyWindow(hostTop); // the host tears its windows down first
  EXPECT_FALSE(graphics->IsWindowOpen());
  EXPECT_EQ(IGraphicsWin::OpenWindowCount(), 0);
  EXPECT_NE(Open(), WindowHandle::None);
}

// A drag the closing window cuts short still ends its gesture, whichever way the window goes.
TEST_F(EditorWindow, ClosingDuringADragEndsTheGesture) {
  RecordingControl* control = Add({10, 10, 60, 60}, 1);
  for (const bool hostDestroys : {false, true}) {
    plug.events.clear();
    Open();
    screen.MoveMouse(screen.ClientToScreen(editor, {20, 20}));
    screen.PressButton(window::MouseButton::Left);
    if (hostDestroys) {
      screen.DestroyWindow(hostTop);
    } else {
      graphics->CloseWindow();
    }
    EXPECT_EQ(plug.events, (std::vector<std::string>{"begin 1", "end 1"})) << hostDestroys;
    EXPECT_EQ(graphics->MouseCapture(), -1);
    // The window is gone, so this reaches no control; it frees the simulated button for the next
    // round.
    screen.ReleaseButton(window::MouseButton::Left);
  }
  // The plug sees the gesture end although the control gets no "up": its calls, gathered over both
  // rounds, are just the two presses.
  EXPECT_EQ(control->calls, (std::vector<std::string>{"down", "down"}));
}

TEST_F(EditorWindow, TimerRepaintsOnlyDirtyControls) {
  RecordingControl* a = Add({0, 0, 100, 100});
  RecordingControl* b = Add({200, 0, 300, 100});
  Open();
  screen.PaintPending(); // the new window's exposure paints everything once
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 1);
  EXPECT_FALSE(a->IsDirty());
  // A new value only marks the control dirty. The paint waits for the 25 ms timer, so 24 ms show
  // nothing and one more brings it.
  b->SetValueFromUser(0.5);
  screen.AdvanceClock(24);
  EXPECT_EQ(b->draws, 1); // nothing before the tick
  screen.AdvanceClock(1);
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 2);
  screen.AdvanceClock(100); // four idle ticks
  EXPECT_EQ(b->draws, 2);
  cairo_surface_t* shot = screen.CaptureWindow(editor);
  EXPECT_EQ(PixelAt(shot, 250, 50), 0xFF0000u);
  EXPECT_EQ(PixelAt(shot, 150, 50), 0x000000u);
  cairo_surface_destroy(shot);
}

TEST_F(EditorWindow, DragThroughTheWindowIsOneGesture) {
  RecordingControl* control = Add({10, 10, 60, 60}, 1);
  Open();
  screen.MoveMouse(screen.ClientToScreen(editor, {20, 20})); // no button held: nothing
  EXPECT_TRUE(control->calls.empty());
  screen.HoldKey(window::Key::Alt, true);
  // A drag of 40 pixels in two steps: each call reports the movement since the previous one, -20,
  // not the distance from the press.
  screen.Drag(editor, {20, 20}, 0, -40, 2);
  screen.HoldKey(window::Key::Alt, false);
  EXPECT_EQ(control->calls, (std::vector<std::string>{"down", "drag 0,-20", "drag 0,-20", "up"}));
  EXPECT_EQ(plug.events.front(), "begin 1");
  EXPECT_EQ(plug.events.back(), "end 1");
  EXPECT_EQ(screen.GetCapture(), WindowHandle::None);
}

TEST_F(EditorWindow, DoubleClickAddsNoGesture) {
  RecordingControl* control = Add({10, 10, 60, 60}, 1);
  Open();
  screen.DoubleClick(editor, {20, 20});
  EXPECT_EQ(control->calls, (std::vector<std::string>{"down", "up", "double", "up"}));
  // The first press is an ordinary click; the double click and the release after it are not.
  EXPECT_EQ(plug.events, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(EditorWindow, UnusedKeysReachTheHostsTopWindow) {
  RecordingControl* background = Add({0, 0, 740, 190});
  RecordingControl* knob = Add({10, 10, 60, 60});
  knob->takesKeys = true;
  Open();
  screen.MoveMouse(screen.ClientToScreen(editor, {20, 20}));
  // Keys go to the control under the pointer if it takes them. Up is used there; F1 and Escape go
  // on to the host even though the pointer has not moved.
  screen.PressKey(window::Key::Up); // taken by the knob
  screen.PressKey(window::Key::F1);
  screen.PressKey(window::Key::Escape);
  screen.MoveMouse(screen.ClientToScreen(editor, {300, 100}));
  screen.PressKey(window::Key::Space); // over the background: not offered to it
  EXPECT_EQ(knob->calls, (std::vector<std::string>{"key 1"}));
  EXPECT_TRUE(background->calls.empty());
  EXPECT_EQ(screen.ReceivedKeys(hostTop),
            (std::vector<window::Key>{window::Key::F1, window::Key::Escape, window::Key::Space}));
  EXPECT_TRUE(screen.ReceivedKeys(hostParent).empty());
}

TEST_F(EditorWindow, WheelSendsOneStepPerMessageBySign) {
  RecordingControl* control = Add({10, 10, 60, 60});
  Open();
  // The size of the delta is ignored and only its sign counts: -240 is a single step, and 0 falls
  // on the negative side.
  for (int delta : {120, 1, -240, 0})
    screen.Wheel(editor, {30, 30}, delta);
  EXPECT_EQ(control->calls,
            (std::vector<std::string>{"wheel 1", "wheel 1", "wheel -1", "wheel -1"}));
}

TEST_F(EditorWindow, CursorHidesAndComesBackWhereItWas) {
  Open();
  screen.SetCursorPosition({300, 200});
  // The second call must change nothing: the screen keeps a show count, and a count of -2 would
  // leave the cursor hidden after a single show.
  graphics->HideMouseCursor();
  graphics->HideMouseCursor();
  EXPECT_EQ(screen.CursorShowCount(), -1);
  screen.SetCursorPosition({10, 10});
  graphics->ShowMouseCursor();
  EXPECT_EQ(screen.GetCursorPosition(), (window::PointI{300, 200}));
  EXPECT_EQ(screen.CursorShowCount(), 0);
  EXPECT_FALSE(graphics->CursorHidden());
}

TEST(EditorResize, GrowsTheParentChainUnlessFormatOneOrMdi) {
  struct Case {
    int format;
    bool mdiParent;
    int parentGrowth, grandparentGrowth;
  };
  // The editor grows from 740 by 190 to 760 by 200, so a frame that follows it gains 20 by 10.
  // Growth reaches the parent and the grandparent but not the top frame, stops after a parent that
  // is an MDI child, and with format 1 does not go beyond the editor.
  for (const Case c : {Case{kPluginFormatAAX, false, 20, 20}, Case{1, false, 0, 0},
                       Case{kPluginFormatAAX, true, 20, 0}}) {
    HeadlessScreen screen;
    GestureRecordingPlug plug(c.format);
    auto* graphics = new IPlugGraphics(&plug, nullptr, kTestEditorWidth, kTestEditorHeight);
    const WindowHandle top = screen.CreateFrame({0, 0, 1000, 600});
    const WindowHandle grandparent = screen.CreateFrame({0, 0, 900, 500}, top);
    const std::uint32_t style =
        window::WindowStyle::Visible | (c.mdiParent ? window::WindowStyle::MdiChild : 0);
    const WindowHandle parent = screen.CreateFrame({5, 5, 805, 405}, grandparent, style);
    const WindowHandle editor = graphics->OpenWindow(parent);
    graphics->Resize(760, 200);
    EXPECT_EQ(screen.GetWindowRect(editor).Width(), 760);
    EXPECT_EQ(screen.GetWindowRect(editor).Height(), 200);
    EXPECT_EQ(screen.GetWindowRect(parent).Width(), 800 + c.parentGrowth) << c.format;
    EXPECT_EQ(screen.GetWindowRect(parent).Height(), 400 + c.parentGrowth / 2);
    EXPECT_EQ(screen.GetWindowRect(grandparent).Width(), 900 + c.grandparentGrowth);
    EXPECT_EQ(screen.GetWindowRect(top).Width(), 1000);
    EXPECT_EQ(plug.reportedSizes.back(), (std::pair{760, 200}));
  }
}

} // namespace
} // namespace korvel::test
