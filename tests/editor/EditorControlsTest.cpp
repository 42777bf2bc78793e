#include "EditorTestPlug.h"
#include "RecordingViewContainer.h"
#include "TempDirectory.h"
#include "editor/PWButton.h"
#include "editor/PWBypassButton.h"
#include "editor/PWCornerResizer.h"
#include "editor/PWVintageKnob2.h"
#include "platform/window/HeadlessScreen.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using korvel::window::HeadlessScreen;
using korvel::window::MouseButton;

constexpr MouseModifiers kLeft{true, false, false, false, false};
constexpr MouseModifiers kLeftControl{true, false, false, true, false};
constexpr MouseModifiers kLeftAlt{true, false, false, false, true};
constexpr MouseModifiers kNone{};
constexpr MouseModifiers kControl{false, false, false, true, false};

class EditorControls : public ::testing::Test {
protected:
  IPlugGraphics* G() { return plug.Graphics(); }
  void Click(int x, int y, const MouseModifiers& mods = kLeft) {
    G()->HandleMouseDown(x, y, mods);
    G()->HandleMouseUp(x, y, mods);
  }
  // Press at (x, y), move to (x, y + dy), release.
  void DragVertically(int x, int y, int dy, const MouseModifiers& mods = kLeft) {
    G()->HandleMouseDown(x, y, mods);
    G()->HandleMouseDrag(x, y + dy, mods);
    G()->HandleMouseUp(x, y + dy, mods);
  }

  korvel::test::TempDirectory folder;
  HeadlessScreen screen{{96, 96}};
  EditorTestPlug plug{(folder.Path() / "presets").string()};
};

// The full range takes 2.5 heights of the Drive ring's drawn rectangle (110 pixels plus the 5
// below it that keep the read-out's descenders inside); with control held, four times that.
TEST_F(EditorControls, KnobDragIsGearedAndControlMakesItFiner) {
  const IControl* drive = plug.ControlFor(kDrive);
  ASSERT_EQ(drive->rect.bottom - drive->rect.top, 115.0);
  const struct {
    int dy;
    MouseModifiers mods;
    double expected;
  } cases[] = {{-115, kLeft, 0.9},
               {-115, kLeftControl, 0.6},
               {115, kLeft, 0.1},
               {-400, kLeft, 1.0},
               {400, kLeft, 0.0}};
  for (const auto& c : cases) {
    G()->UpdateControlsFromParameter(kDrive, 0.5, true);
    DragVertically(26, 85, c.dy, c.mods);
    EXPECT_NEAR(plug.Normalized(kDrive), c.expected, 1e-9) << c.dy;
  }
}

// The knobs' drawn rectangles keep the margin below them for the read-out when the editor is
// resized, so the gearing (which counts in those heights) and the redraw area stay those of a
// fresh editor at that scale, at every density.
TEST(EditorResize, KnobRectanglesKeepTheirReadOutMarginAtEveryScale) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    korvel::test::TempDirectory folder;
    HeadlessScreen screen{{dpi, dpi}};
    EditorTestPlug plug{(folder.Path() / "presets").string()};
    IPlugGraphics* g = plug.Graphics();
    IControl* drive = plug.ControlFor(kDrive);
    const Rect fresh = drive->rect;
    const double s = g->QueryDpiScale();
    const auto dragDrive = [&] {
      g->UpdateControlsFromParameter(kDrive, 0.5, true);
      const int x = static_cast<int>(drive->targetRect.left) + 6;
      const int y = static_cast<int>(drive->centerY);
      g->HandleMouseDown(x, y, kLeft);
      g->HandleMouseDrag(x, y - 60, kLeft);
      g->HandleMouseUp(x, y - 60, kLeft);
      return plug.GetParameter(kDrive)->Value();
    };
    const double freshDrag = dragDrive();

    const int gripX = static_cast<int>(730 * s), gripY = static_cast<int>(182 * s);
    const int wider = static_cast<int>(std::lround(g->BaseWidth() * 0.13));
    g->HandleMouseDown(gripX, gripY, kLeft);
    g->HandleMouseDrag(gripX + wider, gripY, kLeft);
    const double grown = g->Scale();
    ASSERT_GT(grown, 1.1);
    EXPECT_EQ(drive->rect.bottom, 140 * s * grown + std::trunc(5 * s * grown));
    EXPECT_EQ(drive->targetRect.bottom, 140 * s * grown);
    g->HandleMouseDrag(gripX, gripY, kLeft);
    g->HandleMouseUp(gripX, gripY, kLeft);
    ASSERT_EQ(g->Scale(), 1.0);

    EXPECT_EQ(drive->rect, fresh);
    EXPECT_DOUBLE_EQ(dragDrive(), freshDrag);
  }
}

TEST_F(EditorControls, KnobWheelStepsAndStopsAtTheEnds) {
  G()->HandleMouseWheel(26, 85, kNone, 1);
  EXPECT_NEAR(plug.Normalized(kDrive), 0.51, 1e-9);
  G()->HandleMouseWheel(26, 85, kControl, -1);
  EXPECT_NEAR(plug.Normalized(kDrive), 0.509, 1e-9);
  G()->UpdateControlsFromParameter(kDrive, 0.995, true);
  G()->HandleMouseWheel(26, 85, kNone, 1);
  G()->HandleMouseWheel(26, 85, kNone, 1);
  EXPECT_DOUBLE_EQ(plug.Normalized(kDrive), 1.0);
  // The wheel moves the read-out too.
  G()->HandleMouseWheel(75, 85, kNone, 1);
  EXPECT_FALSE(plug.ControlFor<PWVintageKnob2>(kOutput)->ValueHidden());
  EXPECT_TRUE(plug.ControlFor<PWVintageKnob2>(kDrive)->ValueHidden());
}

TEST_F(EditorControls, AltClickRestoresTheValueTheKnobFirstReceived) {
  DragVertically(26, 85, -115);
  ASSERT_NEAR(plug.Normalized(kDrive), 0.9, 1e-9);
  Click(26, 85, kLeftAlt);
  EXPECT_DOUBLE_EQ(plug.Normalized(kDrive), 0.5);

  // A knob that never received a value has no default: alt only moves the read-out.
  auto* fresh = new PWVintageKnob2(&plug, G()->MakeScaledRect(20, 30, 110, 110), 0, "", true, false,
                                   1, false);
  auto* partner = plug.ControlFor<PWVintageKnob2>(kOutput);
  fresh->SetPartner(partner);
  G()->AttachControl(fresh);
  fresh->SetValueHidden(true);
  plug.events.clear();
  fresh->MouseDown(26, 85, kLeftAlt);
  EXPECT_DOUBLE_EQ(fresh->Value(), 0.0);
  EXPECT_EQ(plug.CountEvents(EditorTestPlug::Event("send", kDrive)), 0);
  EXPECT_FALSE(fresh->ValueHidden());
  EXPECT_TRUE(partner->ValueHidden());
}

// The inner knob's read-out stands on the ring's baseline, below the inner knob's own rectangle:
// a host value for it must repaint down to that baseline.
TEST_F(EditorControls, HostValueForTheInnerKnobRepaintsItsReadOut) {
  DragVertically(75, 85, -10); // Output takes the read-out
  auto* output = plug.ControlFor<PWVintageKnob2>(kOutput);
  ASSERT_FALSE(output->ValueHidden());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 740, 190);
  G()->PaintRegion({0, 0, 740, 190}, surface);
  cairo_surface_destroy(surface);
  ASSERT_EQ(output->ValueTextY(), 140.0);

  G()->UpdateControlsFromParameter(kOutput, 0.8, true);
  Rect area;
  ASSERT_TRUE(G()->CollectDirtyArea(area));
  EXPECT_GE(area.bottom, output->ValueTextY());
  EXPECT_EQ(plug.CountEvents(EditorTestPlug::Event("send", kDrive)), 0); // the ring only redraws
}

// The right button opens a box of five characters half the knob wide over its lower part;
// what is typed there sets the parameter.
TEST_F(EditorControls, RightClickOpensAFiveCharacterEntryThatSetsTheTypedValue) {
  const auto frame = screen.CreateFrame({0, 0, 800, 300});
  const auto window = G()->OpenWindow(frame);
  ASSERT_NE(window, korvel::window::WindowHandle::None);
  screen.Click(window, {26, 85}, MouseButton::Right);
  const auto box = G()->GetTextEntryWindow();
  ASSERT_NE(box, korvel::window::WindowHandle::None);
  auto* drive = plug.ControlFor<PWVintageKnob2>(kDrive);
  EXPECT_EQ(drive->EntryRect(), (Rect{47.5, 124, 102.5, 139}));
  EXPECT_EQ(drive->textEntryMaxLength, 5);
  EXPECT_EQ(drive->textStyle.size, 12);
  EXPECT_STREQ(drive->textStyle.font, "Work Sans Medium");

  screen.SetText(box, "");
  screen.TypeText("-7.25x9");
  EXPECT_EQ(screen.GetText(box), "-7.25"); // five characters, the letter refused
  screen.PressKey(korvel::window::Key::Enter);
  screen.AdvanceClock(30);
  EXPECT_EQ(G()->GetTextEntryWindow(), korvel::window::WindowHandle::None);
  EXPECT_NEAR(plug.GetParameter(kDrive)->Value(), -7.25, 1e-9);
  G()->CloseWindow();
}

// The box shows the number of the read-out and reads what is typed in the unit beside it at that
// moment; Enter on the untouched box leaves the value alone, however the read-out rounds it.
TEST_F(EditorControls, EntryBoxReadsTheReadOutsUnitAndAnUntouchedBoxChangesNothing) {
  const auto frame = screen.CreateFrame({0, 0, 800, 300});
  const auto window = G()->OpenWindow(frame);
  ASSERT_NE(window, korvel::window::WindowHandle::None);
  const auto setNormalized = [&](int param, double n) {
    plug.GetParameter(param)->SetFromNormalized(n);
    G()->UpdateControlsFromParameter(param, n, true);
  };
  const auto enter = [&](int x, int y, const char* typed) {
    screen.Click(window, {x, y}, MouseButton::Right);
    const auto box = G()->GetTextEntryWindow();
    EXPECT_NE(box, korvel::window::WindowHandle::None);
    const std::string shown = screen.GetText(box);
    if (typed) {
      screen.SetText(box, "");
      screen.TypeText(typed);
    }
    screen.PressKey(korvel::window::Key::Enter);
    screen.AdvanceClock(30);
    EXPECT_EQ(G()->GetTextEntryWindow(), korvel::window::WindowHandle::None);
    return shown;
  };

  // Every knob, at a value its read-out rounds.
  const struct {
    int param, x, y;
  } knobs[] = {{kDrive, 26, 85},          {kOutput, 75, 85},         {kLowShelfFreq, 156, 85},
               {kLowShelfGain, 205, 85},  {kMidFreq, 286, 85},       {kMidGain, 335, 85},
               {kHighShelfFreq, 416, 85}, {kHighShelfGain, 465, 85}, {kHighPassFreq, 595, 85},
               {kSoftTran, 696, 68}};
  for (const auto& k : knobs) {
    SCOPED_TRACE(plug.GetParameter(k.param)->Name());
    setNormalized(k.param, 0.123456);
    plug.events.clear();
    enter(k.x, k.y, nullptr);
    EXPECT_DOUBLE_EQ(plug.Normalized(k.param), 0.123456);
    EXPECT_EQ(plug.CountEvents(EditorTestPlug::Event("send", k.param)), 0);
  }

  // Mid Freq below 1 kHz reads out in Hz: the box shows Hz and reads Hz.
  IPlugParameter* mid = plug.GetParameter(kMidFreq);
  setNormalized(kMidFreq, mid->ToNormalized(0.5));
  EXPECT_EQ(enter(286, 85, nullptr), "500");
  EXPECT_NEAR(mid->Value(), 0.5, 1e-12);
  EXPECT_EQ(enter(286, 85, "700"), "500");
  EXPECT_NEAR(mid->Value(), 0.7, 1e-12);
  // From 1 kHz up it reads out, and reads, in kHz.
  setNormalized(kMidFreq, mid->ToNormalized(4.1));
  EXPECT_EQ(enter(286, 85, "2.5"), "4.1");
  EXPECT_NEAR(mid->Value(), 2.5, 1e-12);

  // A number out of range in the read-out's unit but in range in the other is taken in the
  // other; one out of range in both keeps the read-out's unit, and text without a number (a
  // lone sign, what is left of "k") changes nothing.
  const struct {
    double shown;
    const char* typed;
    double expected;
  } units[] = {{4.1, "500", 0.5}, {0.7, "2.5", 2.5}, {0.7, "2.5k", 2.5}, {4.1, "10", 8.0},
               {0.7, "200", 0.3}, {4.1, "-", 4.1},   {0.7, "k", 0.7}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.typed);
    setNormalized(kMidFreq, mid->ToNormalized(u.shown));
    enter(286, 85, u.typed);
    EXPECT_NEAR(mid->Value(), u.expected, 1e-12);
  }
  G()->CloseWindow();
}

// While the entry box is open the knob's read-out is not drawn, so the two never show through
// each other; once the box is gone the read-out is back.
TEST_F(EditorControls, OpenEntryBoxHidesTheReadOutUnderIt) {
  const auto frame = screen.CreateFrame({0, 0, 800, 300});
  const auto window = G()->OpenWindow(frame);
  ASSERT_NE(window, korvel::window::WindowHandle::None);
  screen.AdvanceClock(30);
  // Read-out ink (labelText, 0.7 grey) on the window's pixels below the box (124..137) and
  // around the Drive ring's read-out baseline (140).
  const auto readOutInk = [&] {
    screen.PaintPending();
    cairo_surface_t* shot = screen.CaptureWindow(window);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    const int stride = cairo_image_surface_get_stride(shot);
    int n = 0;
    for (int y = 137; y < 143; ++y)
      for (int x = 45; x < 105; ++x)
        n += ((reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 16) & 0xff) > 120;
    cairo_surface_destroy(shot);
    return n;
  };
  ASSERT_GT(readOutInk(), 10);
  screen.Click(window, {26, 85}, MouseButton::Right);
  ASSERT_NE(G()->GetTextEntryWindow(), korvel::window::WindowHandle::None);
  screen.AdvanceClock(30);
  EXPECT_EQ(readOutInk(), 0);
  screen.PressKey(korvel::window::Key::Escape);
  screen.AdvanceClock(30);
  ASSERT_EQ(G()->GetTextEntryWindow(), korvel::window::WindowHandle::None);
  EXPECT_GT(readOutInk(), 10);
  // The inner knob's box opens over the knob itself, clear of the read-out it takes over.
  screen.Click(window, {75, 85}, MouseButton::Right);
  ASSERT_NE(G()->GetTextEntryWindow(), korvel::window::WindowHandle::None);
  screen.AdvanceClock(30);
  EXPECT_GT(readOutInk(), 10);
  screen.PressKey(korvel::window::Key::Escape);
  screen.AdvanceClock(30);
  G()->CloseWindow();
}

// A host that takes every parameter click (to show its automation, say): a drag that starts with
// such a click moves no knob and tells the host nothing.
TEST_F(EditorControls, AKnobDragTheHostTookMovesNothing) {
  struct TakesEveryClick : korvel::test::RecordingViewContainer {
    int HandleParameterMouseDown(const char*, std::uint32_t) override { return 0; }
  } host;
  const auto frame = screen.CreateFrame({0, 0, 800, 300});
  const auto window = G()->OpenWindow(frame);
  ASSERT_NE(window, korvel::window::WindowHandle::None);
  G()->SetViewContainer(&host);
  plug.events.clear();
  screen.Drag(window, {26, 85}, 0, -60, 6);
  EXPECT_DOUBLE_EQ(plug.Normalized(kDrive), 0.5);
  EXPECT_TRUE(plug.events.empty());
  G()->SetViewContainer(nullptr);
  screen.Drag(window, {26, 85}, 0, -60, 6); // its own press: the knob follows
  EXPECT_GT(plug.Normalized(kDrive), 0.6);
  G()->CloseWindow();
}

// Lamps, the phase switch and the power button flip on release and tell the host once,
// inside one gesture.
TEST_F(EditorControls, SwitchesToggleTheirParameterOnReleaseInOneGesture) {
  const struct {
    int x, y, param;
  } switches[] = {{156, 31, 10}, {286, 31, 11}, {416, 31, 12},
                  {546, 31, 13}, {695, 130, 8}, {23, 171, 9}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.param);
    const std::string id = std::to_string(s.param);
    plug.events.clear();
    G()->HandleMouseDown(s.x, s.y, kLeft);
    EXPECT_EQ(plug.events, std::vector<std::string>{"begin " + id});
    EXPECT_DOUBLE_EQ(plug.GetParameter(s.param)->Value(), 0.0);
    // The release reaches the pressed control even off it.
    G()->HandleMouseUp(s.x + 300, s.y + 100, kLeft);
    EXPECT_EQ(plug.events, (std::vector<std::string>{"begin " + id, "send " + id, "end " + id}));
    EXPECT_DOUBLE_EQ(plug.GetParameter(s.param)->Value(), 1.0);
    Click(s.x, s.y);
    EXPECT_DOUBLE_EQ(plug.GetParameter(s.param)->Value(), 0.0);
  }
}

TEST_F(EditorControls, LampAtAnInBetweenValueTurnsOffOnTheNextClick) {
  G()->UpdateControlsFromParameter(kLowShelfBypass, 0.5, true);
  auto* lamp = plug.ControlFor<PWBypassButton>(kLowShelfBypass);
  EXPECT_FALSE(lamp->LampLit());
  Click(156, 31);
  EXPECT_DOUBLE_EQ(plug.lastSent, 0.0);
}

// The grip tracks horizontal movement only; the editor follows between 1.0 and 1.5 of its
// built size and keeps its proportions.
TEST_F(EditorControls, ResizerScalesBetweenOneAndOneAndAHalf) {
  const int x = 730, y = 182;
  G()->HandleMouseDown(x, y, kLeft);
  G()->HandleMouseDrag(x + 370, y + 40, kLeft);
  EXPECT_DOUBLE_EQ(G()->Scale(), 1.5);
  EXPECT_EQ(G()->Width(), 1110);
  EXPECT_EQ(G()->Height(), 285);
  ASSERT_FALSE(plug.reportedSizes.empty());
  EXPECT_EQ(plug.reportedSizes.back(), (EditorTestPlug::Size{1110, 285}));
  // Controls follow from their design rectangles.
  EXPECT_EQ(plug.ControlFor(kDrive)->targetRect, (Rect{30, 45, 195, 210}));

  const std::size_t reports = plug.reportedSizes.size();
  G()->HandleMouseDrag(x + 371, y, kLeft);
  EXPECT_EQ(G()->Width(), 1110);
  EXPECT_EQ(plug.reportedSizes.size(), reports);
  // Far beyond the limit and part of the way back: still beyond, nothing changes.
  G()->HandleMouseDrag(x + 600, y, kLeft);
  G()->HandleMouseDrag(x + 400, y, kLeft);
  EXPECT_EQ(G()->Width(), 1110);
  // Back within range, the grip takes hold again.
  G()->HandleMouseDrag(x + 185, y, kLeft);
  EXPECT_DOUBLE_EQ(G()->Scale(), 1.25);
  EXPECT_EQ(G()->Width(), 925);
  EXPECT_EQ(G()->Height(), 238); // 237.5 rounded
  G()->HandleMouseUp(x + 185, y, kLeft);

  // Left of the built size the editor never shrinks below it.
  const int grip = static_cast<int>(plug.ControlsOf<PWCornerResizer>().at(0)->targetRect.left) + 4;
  G()->HandleMouseDown(grip, 230, kLeft);
  G()->HandleMouseDrag(grip - 185, 230, kLeft);
  EXPECT_DOUBLE_EQ(G()->Scale(), 1.0);
  EXPECT_EQ(G()->Width(), 740);
  G()->HandleMouseDrag(grip - 186, 230, kLeft);
  G()->HandleMouseDrag(grip - 900, 230, kLeft);
  EXPECT_DOUBLE_EQ(G()->Scale(), 1.0);
  EXPECT_EQ(G()->Width(), 740);
  G()->HandleMouseUp(grip - 900, 230, kLeft);
}

// A step that would carry the editor past a limit stops it at the limit rather than being
// dropped, whichever way the grip moves.
TEST_F(EditorControls, ResizerStepPastALimitStopsAtTheLimit) {
  const int x = 732, y = 182;
  G()->HandleMouseDown(x, y, kLeft);
  G()->HandleMouseDrag(x + 300, y, kLeft);
  EXPECT_EQ(G()->Width(), 1040);
  G()->HandleMouseDrag(x + 371, y, kLeft);
  EXPECT_DOUBLE_EQ(G()->Scale(), 1.5);
  EXPECT_EQ(G()->Width(), 1110);
  EXPECT_EQ(G()->Height(), 285);
  EXPECT_EQ(plug.reportedSizes.back(), (EditorTestPlug::Size{1110, 285}));
  // Back in range the grip follows the accumulated width again.
  G()->HandleMouseDrag(x + 300, y, kLeft);
  EXPECT_EQ(G()->Width(), 1040);
  // One step from well inside to far below the built size ends at the built size.
  G()->HandleMouseDrag(x - 200, y, kLeft);
  EXPECT_DOUBLE_EQ(G()->Scale(), 1.0);
  EXPECT_EQ(G()->Width(), 740);
  EXPECT_EQ(G()->Height(), 190);
  EXPECT_EQ(plug.reportedSizes.back(), (EditorTestPlug::Size{740, 190}));
  G()->HandleMouseUp(x - 200, y, kLeft);
}

} // namespace
