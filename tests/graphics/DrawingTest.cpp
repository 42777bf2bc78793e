#include "GraphicsTestSupport.h"
#include "graphics/CairoText.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace korvel::test {
namespace {

// Draws a text with DrawCenteredText in white.
class TextControl : public IControl {
public:
  TextControl(IPlugBase* plug, const Rect& r, std::string text, double yOffset = 0.0)
      : IControl(plug, r), text(std::move(text)), yOffset(yOffset) {}
  bool Draw(cairo_t* cr) override {
    cairo_font_face_t* face =
        cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_source_rgb(cr, 1, 1, 1);
    DrawCenteredText(cr, text.c_str(), face, 24.0, 0.0, false, yOffset);
    cairo_font_face_destroy(face);
    return true;
  }
  std::string text;
  double yOffset;
};

// Hands raw, unrepaired text to cairo, as careless drawing code would.
class CarelessTextControl : public IControl {
public:
  using IControl::IControl;
  bool Draw(cairo_t* cr) override {
    cairo_move_to(cr, rect.left, rect.bottom);
    cairo_show_text(cr, "Preset \xFF\xFE");
    return true;
  }
};

// Receives a host value while it draws, as a knob does when automation lands mid-paint.
class UpdatedWhileDrawing : public IControl {
public:
  using IControl::IControl;
  bool Draw(cairo_t*) override {
    SetValueFromPlugin(Value() + 0.25);
    return true;
  }
};

// The bounding box of every pixel that is not black.
Rect InkBox(cairo_surface_t* image) {
  const int w = cairo_image_surface_get_width(image);
  const int h = cairo_image_surface_get_height(image);
  Rect box{1e9, 1e9, -1e9, -1e9};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (PixelAt(image, x, y) == 0) continue;
      box.left = std::min<double>(box.left, x);
      box.top = std::min<double>(box.top, y);
      box.right = std::max<double>(box.right, x + 1);
      box.bottom = std::max<double>(box.bottom, y + 1);
    }
  }
  return box;
}

class Drawing : public ::testing::Test {
protected:
  Drawing()
      : graphics(new IPlugGraphics(&plug, nullptr, kTestEditorWidth, kTestEditorHeight)),
        surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200)) {}
  ~Drawing() override { cairo_surface_destroy(surface); }

  template <class Control, class... Args>
  Control* Add(Args&&... args) {
    auto* control = new Control(&plug, std::forward<Args>(args)...);
    graphics->AttachControl(control);
    return control;
  }

  window::HeadlessScreen screen;
  GestureRecordingPlug plug;
  IPlugGraphics* graphics; // owned by plug
  cairo_surface_t* surface;
};

TEST_F(Drawing, PaintWithoutControlsDrawsNothing) {
  EXPECT_TRUE(graphics->PaintRegion({0, 0, 200, 200}, surface));
  EXPECT_EQ(InkBox(surface).right, -1e9);
}

TEST_F(Drawing, ControlsTouchingTheRegionsLeftOrTopEdgeAreDrawn) {
  const Rect region{50, 50, 100, 100};
  struct Case {
    Rect rect;
    bool hidden;
    bool drawn;
    bool dirtyAfter; // still waiting for a paint that reaches it
  };
  const Case cases[] = {
      {{60, 60, 70, 70}, false, true, false},   // inside
      {{40, 60, 50, 70}, false, true, false},   // right edge on the region's left edge
      {{60, 40, 70, 50}, false, true, false},   // bottom edge on the region's top edge
      {{100, 60, 110, 70}, false, false, true}, // starts at the region's right edge
      {{60, 100, 70, 110}, false, false, true}, // starts at the region's bottom edge
      {{60, 60, 70, 70}, true, false, false},   // hidden
      {{}, false, false, false},                // empty
  };
  std::vector<RecordingControl*> controls;
  for (const Case& c : cases) {
    RecordingControl* control = Add<RecordingControl>(c.rect);
    control->hidden = c.hidden;
    controls.push_back(control);
  }
  EXPECT_TRUE(graphics->PaintRegion(region, surface));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(controls[i]->draws, cases[i].drawn ? 1 : 0) << i;
    EXPECT_EQ(controls[i]->IsDirty(), cases[i].dirtyAfter) << i;
  }
  // The controls the region missed are what the next tick repaints.
  Rect area;
  EXPECT_TRUE(graphics->CollectDirtyArea(area));
  EXPECT_EQ(area, (Rect{60, 60, 110, 110}));
  graphics->PaintRegion(area, surface);
  EXPECT_EQ(controls[3]->draws, 1);
  EXPECT_EQ(controls[4]->draws, 1);
  EXPECT_FALSE(graphics->CollectDirtyArea(area));
}

TEST_F(Drawing, AValueArrivingWhileAControlDrawsIsPaintedNextTime) {
  UpdatedWhileDrawing* control = Add<UpdatedWhileDrawing>(Rect{10, 10, 20, 20});
  control->SetValueFromPlugin(0.1); // the first value, which only sets the default
  graphics->PaintRegion({0, 0, 200, 200}, surface);
  EXPECT_TRUE(control->IsDirty());
}

TEST_F(Drawing, PaintIsClippedToTheRegionAndLaterControlsPaintOver) {
  Add<RecordingControl>(Rect{0, 0, 200, 200}, -1, 0.5);
  Add<RecordingControl>(Rect{40, 40, 80, 80}, -1, 1.0);
  graphics->PaintRegion({50, 50, 150, 150}, surface);
  EXPECT_EQ(PixelAt(surface, 45, 45), 0x000000u); // outside the region
  EXPECT_EQ(PixelAt(surface, 60, 60), 0xFF0000u); // the later control on top
  EXPECT_EQ(PixelAt(surface, 120, 120), 0x800000u);
}

TEST_F(Drawing, RoundedRectangleWithRadiusZeroIsThePlainRectangle) {
  cairo_t* cr = cairo_create(surface);
  IGraphics::AddRoundedRectanglePath(cr, 20.5, 30.5, 100, 50, 0.0);
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  EXPECT_EQ((Rect{x1, y1, x2, y2}), (Rect{20.5, 30.5, 120.5, 80.5}));
  cairo_path_t* path = cairo_copy_path(cr);
  // Every point of the outline is one of the four corners.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    for (int p = 1; p < path->data[i].header.length; ++p) {
      const double x = path->data[i + p].point.x;
      const double y = path->data[i + p].point.y;
      EXPECT_TRUE((x == 20.5 || x == 120.5) && (y == 30.5 || y == 80.5)) << x << "," << y;
    }
  }
  cairo_path_destroy(path);

  cairo_new_path(cr);
  IGraphics::AddRoundedRectanglePath(cr, 20, 30, 100, 50, 10.0);
  EXPECT_FALSE(cairo_in_fill(cr, 20.5, 30.5)); // a real radius cuts the corner
  EXPECT_TRUE(cairo_in_fill(cr, 70, 55));
  cairo_pattern_t* red = cairo_pattern_create_rgb(1, 0, 0);
  cairo_new_path(cr);
  IGraphics::FillRectangle(cr, 0, 0, 10, 10, red);
  cairo_pattern_destroy(red);
  cairo_destroy(cr);
  EXPECT_EQ(PixelAt(surface, 5, 5), 0xFF0000u);
  EXPECT_EQ(PixelAt(surface, 10, 10), 0x000000u);
}

TEST_F(Drawing, CentredTextCentresItsInkBoxOnTheControl) {
  // Texts with and without descenders and ascenders: the baseline must not matter.
  for (const char* text : {"Ag", "mono", "Qy", "0 dB"}) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    TextControl control(&plug, {40, 60, 160, 140}, text);
    cr = cairo_create(surface);
    control.Draw(cr);
    cairo_destroy(cr);
    const Rect ink = InkBox(surface);
    // Anti-aliasing adds at most a pixel of ink on either side.
    EXPECT_NEAR((ink.left + ink.right) / 2, 100.0, 1.0) << text;
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 100.0, 1.0) << text;
    EXPECT_NEAR(control.textExtents.width, ink.Width(), 2.0);
  }
  TextControl lifted(&plug, {40, 60, 160, 140}, "Ag", 10.0);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  lifted.Draw(cr);
  cairo_destroy(cr);
  const Rect ink = InkBox(surface);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 90.0, 1.0);
}

TEST_F(Drawing, InvalidUtf8CannotBlankTheControlsAfterIt) {
  Add<TextControl>(Rect{0, 0, 200, 40}, std::string("Warm \xC3\x28 Tape"));
  Add<CarelessTextControl>(Rect{0, 40, 200, 80});
  RecordingControl* after = Add<RecordingControl>(Rect{0, 100, 200, 200});
  EXPECT_TRUE(graphics->PaintRegion({0, 0, 200, 200}, surface));
  EXPECT_EQ(after->draws, 1);
  EXPECT_EQ(PixelAt(surface, 100, 150), 0xFF0000u);
  EXPECT_NE(InkBox(surface).top, 100.0); // the repaired text was drawn too

  cairo_t* cr = cairo_create(surface);
  cairo_move_to(cr, 0, 20);
  ShowTextSafely(cr, "\xFF\xFF");
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
}

TEST_F(Drawing, LengthsScaleWithDpiAndUserScale) {
  RecordingControl control(&plug, {0, 0, 10, 10});
  graphics->SetScale(1.5);
  EXPECT_DOUBLE_EQ(control.ScaleLength(4.0), 6.0);
  EXPECT_DOUBLE_EQ(control.InverseScale(), 1.0 / 1.5);
  RecordingControl orphan(nullptr, {0, 0, 10, 10});
  EXPECT_DOUBLE_EQ(orphan.ScaleLength(4.0), 4.0);
  EXPECT_DOUBLE_EQ(orphan.InverseScale(), 1.0);
}

} // namespace
} // namespace korvel::test
