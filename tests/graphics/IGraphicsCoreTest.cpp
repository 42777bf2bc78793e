/*
 * Checks how the graphics object routes mouse, wheel and key input to controls, passes on
 * parameter values, collects dirty areas and rescales, all on a headless screen. Most tests attach
 * recording controls, feed events to the graphics object and compare the lists kept by the
 * controls and the plug. The order of attachment gives both the index, from 0, and the stacking,
 * with later controls on top. Some tests call a control directly to check its own behaviour apart
 * from the routing, as the knob test at the end does.
 */
#include "GraphicsTestSupport.h"
#include "graphics/IKnobControl.h"

#include <gtest/gtest.h>

namespace korvel::test {
namespace {

class GraphicsCore : public ::testing::Test {
protected:
  GraphicsCore()
      : graphics(new IPlugGraphics(&plug, nullptr, kTestEditorWidth, kTestEditorHeight)) {}

  RecordingControl* Add(const Rect& r, int paramIdx = -1) {
    auto* control = new RecordingControl(&plug, r, paramIdx);
    graphics->AttachControl(control);
    return control;
  }

  // The order of these members matters. They are built from top to bottom, so the screen and the
  // plug exist before the editor is created with the plug's address. They are destroyed in
  // reverse, so the plug takes the editor with it while the screen is still there.
  window::HeadlessScreen screen;
  GestureRecordingPlug plug;
  IPlugGraphics* graphics; // owned by plug
  const MouseModifiers none{};
};

TEST_F(GraphicsCore, AttachesItselfToThePlugin) {
  EXPECT_EQ(plug.GetEditor(), graphics);
  EXPECT_EQ(graphics->FrameRate(), 40);
  // No control is attached yet, so index 0 is already past the end; both ends of the range give
  // null.
  EXPECT_EQ(graphics->GetControl(0), nullptr);
  EXPECT_EQ(graphics->GetControl(-1), nullptr);
}

TEST_F(GraphicsCore, TopmostVisibleUngrayedControlIsHit) {
  RecordingControl* back = Add({0, 0, 100, 100});
  RecordingControl* front = Add({50, 50, 150, 150});
  struct Case {
    bool hideFront, grayFront;
    int x, y, expected;
  };
  // The rectangles overlap from 50 to 100. At (60, 60) the front control, index 1, wins unless it
  // is hidden or grayed, and then the search falls through to index 0. Only the front covers (120,
  // 120), so hiding it leaves -1, and (150, 150) lies on its excluded right and bottom edges.
  for (const Case c :
       {Case{false, false, 60, 60, 1}, Case{true, false, 60, 60, 0}, Case{false, true, 60, 60, 0},
        Case{false, false, 10, 10, 0}, Case{false, false, 120, 120, 1},
        Case{true, false, 120, 120, -1}, Case{false, false, 150, 150, -1}}) {
    front->hidden = c.hideFront;
    front->grayed = c.grayFront;
    EXPECT_EQ(graphics->FindControlAt(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
  back->grayed = true;
  EXPECT_EQ(graphics->FindControlAt(10, 10), -1);
}

TEST_F(GraphicsCore, HitTestIncludesLeftAndTopEdgesOnly) {
  // The rectangle covers x from 10 to 29 and y from 20 to 39, so neighbours that share an edge
  // never both claim a pixel. An empty rectangle contains no point, not even its own corner.
  RecordingControl control(&plug, {10, 20, 30, 40});
  EXPECT_TRUE(control.HitTest(10, 20));
  EXPECT_FALSE(control.HitTest(30, 25));
  EXPECT_FALSE(control.HitTest(15, 40));
  RecordingControl empty(&plug, {});
  EXPECT_FALSE(empty.HitTest(0, 0));
}

TEST_F(GraphicsCore, CapturedControlGetsEveryDistinctDragAndTheGestureBrackets) {
  RecordingControl* control = Add({0, 0, 50, 50}, 1);
  RecordingControl* other = Add({100, 0, 150, 50}, 0);
  EXPECT_TRUE(graphics->HandleMouseDown(10, 10, none));
  graphics->HandleMouseDrag(10, 10, none); // same position: nothing
  graphics->HandleMouseDrag(120, 5, none); // over another control, outside its own
  control->hidden = true;                  // captured controls keep receiving drags
  graphics->HandleMouseDrag(118, 9, none);
  graphics->HandleMouseUp(118, 9, none);
  // Each delta counts from the previous position, not from the press: (10, 10) to (120, 5) is
  // 110,-5, and on to (118, 9) is -2,4.
  EXPECT_EQ(control->calls, (std::vector<std::string>{"down", "drag 110,-5", "drag -2,4", "up"}));
  EXPECT_TRUE(other->calls.empty());
  // The drags add no "send" because the recording control does not change its value on a drag.
  EXPECT_EQ(plug.events, (std::vector<std::string>{"begin 1", "end 1"}));
  EXPECT_EQ(graphics->MouseCapture(), -1);
  EXPECT_FALSE(graphics->HandleMouseDrag(119, 9, none)); // no capture, no drag
}

TEST_F(GraphicsCore, DoubleClickResetsWithoutAGesture) {
  RecordingControl* control = Add({0, 0, 50, 50}, 1);
  plug.RefreshParameterControls(); // Mix 50 of 0..100 becomes the default
  control->value = 0.9;
  graphics->HandleMouseDoubleClick(5, 5, none);
  // The double-click arrives without a "down" before it, so there is no capture to release and no
  // gesture to close.
  EXPECT_EQ(control->calls, (std::vector<std::string>{"double"}));
  EXPECT_DOUBLE_EQ(control->Value(), 0.5);
  EXPECT_EQ(plug.events, (std::vector<std::string>{"send 1"})); // pushed, but no begin or end
  EXPECT_EQ(graphics->MouseCapture(), -1);
}

TEST_F(GraphicsCore, AltClickResetsOnlyOnceADefaultIsKnown) {
  RecordingControl* control = Add({0, 0, 50, 50}, 1);
  MouseModifiers alt;
  alt.alt = true;
  control->value = 0.3;
  control->MouseDown(1, 1, alt);
  // The plug-in has not yet given the control a value, so there is no default to return to: the
  // value stays and nothing is sent.
  EXPECT_DOUBLE_EQ(control->Value(), 0.3);
  EXPECT_TRUE(plug.sent.empty());
  // The first value from the plug-in becomes the default. The single entry in `sent` below also
  // shows that this call is not echoed to the host.
  control->SetValueFromPlugin(0.7);
  control->value = 0.2;
  control->MouseDown(1, 1, alt);
  EXPECT_DOUBLE_EQ(control->Value(), 0.7);
  EXPECT_EQ(plug.sent, (std::vector<double>{0.7}));
}

TEST_F(GraphicsCore, WheelGoesToTheCaptureElseTheControlUnderTheMouse) {
  RecordingControl* a = Add({0, 0, 50, 50});
  RecordingControl* b = Add({100, 0, 150, 50});
  graphics->HandleMouseWheel(120, 10, none, 1);
  graphics->HandleMouseDown(10, 10, none);
  // Same position as the first wheel event, but the press on `a` now holds the capture, so `b`
  // hears nothing more.
  graphics->HandleMouseWheel(120, 10, none, -1);
  EXPECT_EQ(b->calls, (std::vector<std::string>{"wheel 1"}));
  EXPECT_EQ(a->calls, (std::vector<std::string>{"down", "wheel -1"}));
  graphics->HandleMouseUp(10, 10, none);
  EXPECT_FALSE(graphics->HandleMouseWheel(300, 300, none, 1));
}

TEST_F(GraphicsCore, KeysNeverGoToTheFirstControl) {
  RecordingControl* background = Add({0, 0, 740, 190});
  RecordingControl* knob = Add({10, 10, 50, 50});
  knob->takesKeys = true;
  background->takesKeys = true;
  // Only the background, index 0, lies under this point. It would take the key but is not asked.
  EXPECT_FALSE(graphics->HandleKeyDown(300, 100, kKeyUp));
  EXPECT_TRUE(background->calls.empty());
  EXPECT_TRUE(graphics->HandleKeyDown(20, 20, kKeyA));
  knob->takesKeys = false;
  // The control's own answer is returned, and a declined key is not offered to the background
  // beneath it.
  EXPECT_FALSE(graphics->HandleKeyDown(20, 20, kKeyA));
  EXPECT_EQ(knob->calls, (std::vector<std::string>{"key 15", "key 15"}));
  EXPECT_FALSE(graphics->HandleKeyDown(900, 900, kKeySpace));
}

TEST_F(GraphicsCore, HostViewContainerCanTakeTheClick) {
  RecordingControl* control = Add({0, 0, 50, 50}, 2);
  RecordingControl* plain = Add({100, 0, 150, 50});
  FakeViewContainer takes(0, IHostViewContainer::kModifierAlt);
  graphics->SetViewContainer(&takes);
  MouseModifiers mods;
  mods.shift = true;
  mods.right = true;
  graphics->HandleMouseDown(5, 5, mods);
  ASSERT_EQ(takes.offered.size(), 1u);
  // The host identifier is the parameter index plus one, as text: index 2 becomes "3".
  EXPECT_EQ(takes.offered[0].first, "3");
  // Shift and the right button come from the mouse event, Alt only from the container's own
  // report; the offer must join both sources.
  EXPECT_EQ(takes.offered[0].second, 1u | 4u | 16u);
  EXPECT_EQ(graphics->MouseCapture(), -1);
  // The drag, wheel and release of that click are the host's too: the control hears nothing
  // until it gets a press of its own.
  EXPECT_FALSE(graphics->HandleMouseDrag(5, 40, none));
  EXPECT_FALSE(graphics->HandleMouseWheel(5, 40, none, 1));
  EXPECT_FALSE(graphics->HandleMouseUp(5, 40, none));
  EXPECT_TRUE(control->calls.empty());
  EXPECT_TRUE(plug.events.empty());
  graphics->HandleMouseDown(120, 5, none); // no parameter: never offered
  EXPECT_EQ(takes.offered.size(), 1u);
  EXPECT_EQ(plain->calls, (std::vector<std::string>{"down"}));

  // With the click declined, the same press takes the ordinary path: the control hears it and the
  // gesture begins.
  FakeViewContainer declines(-1);
  graphics->SetViewContainer(&declines);
  graphics->HandleMouseDown(5, 5, none);
  EXPECT_EQ(control->calls, (std::vector<std::string>{"down"}));
  EXPECT_EQ(plug.events, (std::vector<std::string>{"begin 2"}));
  // The containers are locals that end before the fixture does, so the graphics object must not
  // keep a pointer to one.
  graphics->SetViewContainer(nullptr);
}

TEST_F(GraphicsCore, HostValuesReachBoundAndLinkedControlsWithoutEcho) {
  RecordingControl* bound = Add({0, 0, 10, 10}, 0);
  RecordingControl* linked = Add({20, 0, 30, 10}, 1);
  linked->AddLinkedParam(0);
  RecordingControl* unrelated = Add({40, 0, 50, 10}, 1);
  plug.RefreshParameterControls(); // first values, which become the defaults
  for (IControl* c : {static_cast<IControl*>(bound), static_cast<IControl*>(linked),
                      static_cast<IControl*>(unrelated)}) {
    // Starting clean lets the dirty flags below show the effect of the update alone.
    c->MarkClean();
  }
  plug.GetParameter(0)->SetValue(6.0);
  // With false the value is in the parameter's own units, so 6 dB becomes 0.75; the call with true
  // further down passes 0.75 as already normalized.
  graphics->UpdateControlsFromParameter(0, 6.0, false); // plain: normalized by the parameter
  EXPECT_DOUBLE_EQ(bound->Value(), 0.75);
  EXPECT_DOUBLE_EQ(linked->linkedParams[0].value, 0.75);
  EXPECT_TRUE(bound->IsDirty());
  EXPECT_TRUE(linked->IsDirty());
  EXPECT_FALSE(unrelated->IsDirty());
  EXPECT_TRUE(plug.events.empty());

  linked->MarkClean();
  linked->SetLinkedValueFromPlugin(0, 0.75);
  EXPECT_FALSE(linked->IsDirty()); // unchanged linked value
  bound->MarkClean();
  graphics->UpdateControlsFromParameter(0, 0.75, true);
  EXPECT_FALSE(bound->IsDirty());                       // the same value twice marks dirty once
  graphics->UpdateControlsFromParameter(9, 1.0, false); // unknown parameter: nothing
}

TEST_F(GraphicsCore, DirtyAreaUnitesDirtyRectanglesIncludingHiddenOnes) {
  RecordingControl* a = Add({10, 10, 20, 20});
  RecordingControl* b = Add({50, 5, 60, 15});
  RecordingControl* empty = Add({});
  for (IControl* c :
       {static_cast<IControl*>(a), static_cast<IControl*>(b), static_cast<IControl*>(empty)}) {
    c->MarkClean();
  }
  Rect area;
  EXPECT_FALSE(graphics->CollectDirtyArea(area));
  a->MarkDirty(false);
  // Hiding marks the control dirty by itself, and its rectangle must still count so that the place
  // it leaves is repainted.
  b->SetHidden(true);
  empty->MarkDirty(false);
  EXPECT_TRUE(graphics->CollectDirtyArea(area));
  // The union takes the smallest left and top, 10 and 5, and the largest right and bottom, 60 and
  // 20. The empty rectangle is left out, or it would pull the corner to (0, 0).
  EXPECT_EQ(area, (Rect{10, 5, 60, 20}));
}

TEST_F(GraphicsCore, RescaleFollowsDesignRectanglesExceptAllZeroOnes) {
  RecordingControl* scaled = Add({10, 20, 30, 40});
  RecordingControl* fixed = Add({});
  // Only the live rectangle is set here; the design rectangle stays all zero, which exempts the
  // control from scaling.
  fixed->rect = {1, 2, 3, 4};
  scaled->MarkClean();
  fixed->MarkClean();
  graphics->SetScale(1.5);
  // The new size is the design size times the scale: 740 * 1.5 = 1110 and 190 * 1.5 = 285. The
  // scale is set first because the resize lays the controls out with it.
  graphics->Resize(1110, 285);
  EXPECT_EQ(scaled->rect, (Rect{15, 30, 45, 60}));
  EXPECT_EQ(scaled->targetRect, scaled->rect);
  EXPECT_DOUBLE_EQ(scaled->drawWidth, 30.0);
  EXPECT_DOUBLE_EQ(scaled->centerX, 30.0);
  EXPECT_EQ(fixed->rect, (Rect{1, 2, 3, 4}));
  EXPECT_TRUE(scaled->IsDirty());
  EXPECT_TRUE(fixed->IsDirty());
  EXPECT_EQ(plug.reportedSizes, (std::vector<std::pair<int, int>>{{1110, 285}}));
  EXPECT_TRUE(plug.events.empty());
  graphics->Resize(1110, 285); // unchanged size: nothing more
  EXPECT_EQ(plug.reportedSizes.size(), 1u);
}

class TestKnob : public IKnobControl {
public:
  using IKnobControl::IKnobControl;
  bool Draw(cairo_t*) override { return true; }
};

TEST(KnobControl, DragAndWheelFollowTheGearing) {
  window::HeadlessScreen screen;
  GestureRecordingPlug plug;
  TestKnob knob(&plug, {0, 0, 40, 100}, 1, 0.0, 0.0, -2.356, 2.356, 2.5);
  // The radius is half the shorter side of the 40 by 100 rectangle.
  EXPECT_DOUBLE_EQ(knob.outerRadius, 20.0);
  MouseModifiers none, fine;
  fine.control = true;
  struct Case {
    MouseModifiers mods;
    int dY;
    double expected;
  };
  // Dragging up raises the value. With a height of 100 and a gearing of 2.5, 100 pixels give 100 /
  // (100 * 2.5) = 0.4, so 0.2 becomes 0.6. Control makes the step four times finer, 0.1, and 50
  // pixels down take off 0.2.
  for (const Case c : {Case{none, -100, 0.6}, Case{fine, -100, 0.3}, Case{none, 50, 0.0}}) {
    knob.value = 0.2;
    knob.MouseDrag(0, 0, 0, c.dY, c.mods);
    EXPECT_NEAR(knob.Value(), c.expected, 1e-12);
  }
  knob.value = 0.9;
  knob.MouseDrag(0, 0, 0, -100, none); // would reach 1.3
  EXPECT_DOUBLE_EQ(knob.Value(), 1.0);
  // The value is limited before it is sent, so the host gets 1.0 and not 1.3.
  EXPECT_DOUBLE_EQ(plug.sent.back(), 1.0);

  knob.value = 0.5;
  knob.MouseWheel(0, 0, none, 1);
  // One wheel step is 0.01, or 0.001 with Control held.
  EXPECT_NEAR(knob.Value(), 0.51, 1e-12);
  knob.MouseWheel(0, 0, fine, -1);
  EXPECT_NEAR(knob.Value(), 0.509, 1e-12);
}

} // namespace
} // namespace korvel::test
