#include "EditorTestPlug.h"
#include "TempDirectory.h"
#include "editor/PWBackground.h"
#include "editor/PWButton.h"
#include "editor/PWBypassButton.h"
#include "editor/PWCornerResizer.h"
#include "editor/PWPresetMenu.h"
#include "editor/PWText.h"
#include "editor/PWVintageKnob2.h"
#include "platform/window/HeadlessScreen.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using korvel::window::HeadlessScreen;

// Attach order of the editor: the layout, then the preset bar's controls.
enum ControlIndex {
  kBackground = 0,
  kDriveRing = 1,
  kOutputCap = 2,
  kLowShelfRing = 3,
  kHighPassRing = 9,
  kLowShelfLamp = 10,
  kPhaseButton = 14,
  kSoftTranKnob = 15,
  kSoftTranLabel = 16,
  kLogo = 17,
  kProductName = 18,
  kStrip = 19,
  kPreviousButton = 20,
  kNameBox = 23,
  kPowerButton = 24,
  kResizer = 25,
  kControlCount = 26,
};

struct Editor {
  explicit Editor(int dpi) : screen({dpi, dpi}), plug((folder.Path() / "presets").string()) {}
  korvel::test::TempDirectory folder;
  HeadlessScreen screen;
  EditorTestPlug plug;
};

TEST(EditorLayout, FollowsThePixelDensity) {
  struct Case {
    int dpi;
    double s;
    int width, height;
  };
  // 72 dpi never shrinks the layout; 120 dpi gives 925 x 237.5, truncated.
  const Case cases[] = {
      {96, 1.0, 740, 190}, {120, 1.25, 925, 237}, {144, 1.5, 1110, 285}, {72, 1.0, 740, 190}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Editor editor(c.dpi);
    IPlugGraphics* g = editor.plug.Graphics();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), c.width);
    EXPECT_EQ(g->Height(), c.height);
    ASSERT_EQ(g->ControlCount(), kControlCount);
    const auto scaled = [&](double x, double y, double w, double h) {
      return Rect{x * c.s, y * c.s, (x + w) * c.s, (y + h) * c.s};
    };
    const struct {
      int index;
      Rect expected;
    } rects[] = {
        {kBackground, scaled(0, 0, 740, 190)},    {kDriveRing, scaled(20, 30, 110, 110)},
        {kOutputCap, scaled(42, 52, 66, 66)},     {kHighPassRing, scaled(540, 30, 110, 110)},
        {kLowShelfLamp, scaled(140, 15, 32, 32)}, {kPhaseButton, scaled(667, 118, 56, 24)},
        {kSoftTranKnob, scaled(664, 36, 64, 64)}, {kProductName, scaled(680, 0, 50, 30)},
        {kStrip, scaled(0, 154, 740, 36)},        {kNameBox, scaled(262, 162, 250, 20)},
        {kResizer, scaled(724, 174, 16, 16)},
    };
    for (const auto& r : rects) {
      SCOPED_TRACE(r.index);
      EXPECT_EQ(g->GetControl(r.index)->targetRect, r.expected);
    }
    // The power button keeps its 5-pixel margin at every density.
    const Rect power = g->GetControl(kPowerButton)->targetRect;
    EXPECT_EQ(power.left, 5.0);
    EXPECT_EQ(power.right, 5.0 + 36 * c.s);
    EXPECT_EQ(power.bottom - power.top, std::trunc(34 * c.s));
    // A knob's drawn area reaches below it for the read-out's descenders.
    EXPECT_EQ(g->GetControl(kDriveRing)->rect.bottom, 140 * c.s + std::trunc(5 * c.s));
  }
}

TEST(EditorLayout, ControlsAreOfTheirClassesAndBoundToTheirParameters) {
  Editor editor(96);
  const auto isKnob = [](IControl* c) { return dynamic_cast<PWVintageKnob2*>(c) != nullptr; };
  const auto isLamp = [](IControl* c) { return dynamic_cast<PWBypassButton*>(c) != nullptr; };
  const auto isText = [](IControl* c) { return dynamic_cast<PWText*>(c) != nullptr; };
  const struct {
    int index;
    std::function<bool(IControl*)> isClass;
    int paramIdx;
  } rows[] = {
      {kBackground, [](IControl* c) { return dynamic_cast<PWBackground*>(c) != nullptr; }, -1},
      {kDriveRing, isKnob, 0},
      {kOutputCap, isKnob, 14},
      {kLowShelfRing, isKnob, 1},
      {4, isKnob, 2},
      {5, isKnob, 3},
      {6, isKnob, 4},
      {7, isKnob, 5},
      {8, isKnob, 6},
      {kHighPassRing, isKnob, 7},
      {kLowShelfLamp, isLamp, 10},
      {11, isLamp, 11},
      {12, isLamp, 12},
      {13, isLamp, 13},
      {kPhaseButton, [](IControl* c) { return dynamic_cast<PWFasicaButton*>(c) != nullptr; }, 8},
      {kSoftTranLabel, isText, -1},
      {kSoftTranKnob, isKnob, 15},
      {kLogo, isText, -1},
      {kProductName, isText, -1},
      {kNameBox, [](IControl* c) { return dynamic_cast<PWPresetMenu*>(c) != nullptr; }, -1},
      {kPowerButton, [](IControl* c) { return dynamic_cast<PWPowerButton*>(c) != nullptr; }, 9},
      {kResizer, [](IControl* c) { return dynamic_cast<PWCornerResizer*>(c) != nullptr; }, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    IControl* control = editor.plug.Graphics()->GetControl(row.index);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(row.isClass(control));
    EXPECT_EQ(control->paramIdx, row.paramIdx);
  }
  // Each ring and its cap point at each other; the cap starts without a read-out.
  for (int ring : {1, 3, 5, 7}) {
    auto* outer = editor.plug.ControlAt<PWVintageKnob2>(ring);
    auto* inner = editor.plug.ControlAt<PWVintageKnob2>(ring + 1);
    EXPECT_EQ(outer->Partner(), inner);
    EXPECT_EQ(inner->Partner(), outer);
    EXPECT_FALSE(outer->ValueHidden());
    EXPECT_TRUE(inner->ValueHidden());
  }
  EXPECT_EQ(editor.plug.ControlAt<PWVintageKnob2>(kHighPassRing)->Partner(), nullptr);
  EXPECT_TRUE(editor.plug.ControlAt<PWVintageKnob2>(kSoftTranKnob)->ValueHidden());
}

// A click in the centre of a ring lands on its cap (attached later); the ring takes the rest.
TEST(EditorLayout, ConcentricPairSplitsClicksAndMovesTheReadOut) {
  Editor editor(96);
  IPlugGraphics* g = editor.plug.Graphics();
  auto* drive = editor.plug.ControlAt<PWVintageKnob2>(kDriveRing);
  auto* output = editor.plug.ControlAt<PWVintageKnob2>(kOutputCap);
  const MouseModifiers left{true, false, false, false, false};

  g->HandleMouseDown(75, 85, left);
  g->HandleMouseDrag(75, 74, left);
  g->HandleMouseUp(75, 74, left);
  // The host hears of Output alone, in one gesture; Drive only redraws without its read-out.
  EXPECT_EQ(editor.plug.events, (std::vector<std::string>{"begin 14", "send 14", "end 14"}));
  EXPECT_GT(editor.plug.Normalized(14), 0.5);
  EXPECT_DOUBLE_EQ(editor.plug.Normalized(0), 0.5);
  EXPECT_FALSE(output->ValueHidden());
  EXPECT_TRUE(drive->ValueHidden());

  g->HandleMouseDown(26, 85, left);
  g->HandleMouseDrag(26, 74, left);
  g->HandleMouseUp(26, 74, left);
  EXPECT_GT(editor.plug.Normalized(0), 0.5);
  EXPECT_FALSE(drive->ValueHidden());
  EXPECT_TRUE(output->ValueHidden());
  // Both read-outs stand on one baseline and centre.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 740, 190);
  g->PaintRegion({0, 0, 740, 190}, surface);
  const double ringX = drive->ValueTextX(), ringY = drive->ValueTextY();
  output->SetValueHidden(false);
  g->PaintRegion({0, 0, 740, 190}, surface);
  EXPECT_EQ(ringY, 140.0);
  EXPECT_EQ(output->ValueTextY(), 140.0);
  EXPECT_NEAR(output->ValueTextX(), ringX, 12.0); // different texts, one centre
  cairo_surface_destroy(surface);
}

// ---- pictures: a few facts about the rendered editor rather than golden images ----

struct Pixel {
  int r, g, b;
};

class EditorPicture : public ::testing::Test {
protected:
  void Paint() {
    if (surface) cairo_surface_destroy(surface);
    IPlugGraphics* g = editor.plug.Graphics();
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, g->Width(), g->Height());
    g->PaintRegion({0, 0, static_cast<double>(g->Width()), static_cast<double>(g->Height())},
                   surface);
    cairo_surface_flush(surface);
  }
  Pixel At(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* p = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
    return {static_cast<int>((*p >> 16) & 0xff), static_cast<int>((*p >> 8) & 0xff),
            static_cast<int>(*p & 0xff)};
  }
  // Pixels within `tolerance` of `colour` inside the box.
  int Count(int left, int top, int right, int bottom, Pixel colour, int tolerance) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const Pixel p = At(x, y);
        n += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
             std::abs(p.b - colour.b) <= tolerance;
      }
    return n;
  }
  void TearDown() override {
    if (surface) cairo_surface_destroy(surface);
  }

  Editor editor{96};
  cairo_surface_t* surface = nullptr;
};

TEST_F(EditorPicture, BackgroundGradientRunsFromSlateToNearBlack) {
  Paint();
  // Right margin, clear of every control. Stops at 0.1 and 0.85 of 190 pixels.
  const auto expected = [](double y) {
    const double t = std::clamp((y / 190.0 - 0.1) / 0.75, 0.0, 1.0);
    return 255 * (0.23 + (0.1 - 0.23) * t);
  };
  for (int y : {5, 60, 95, 140}) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(At(735, y).r, expected(y + 0.5), 1.5);
  }
  // The strip behind the preset bar is near-black.
  EXPECT_NEAR(At(100, 170).r, 0.05 * 255, 1.5);
}

TEST_F(EditorPicture, KnobPointerFollowsTheValue) {
  auto* drive = editor.plug.ControlAt<PWVintageKnob2>(kDriveRing);
  const double cx = drive->centerX, cy = drive->centerY, radius = 38.0; // inside 34.8..42.2
  const auto pointerAt = [&](double degrees) {
    const double a = degrees * M_PI / 180;
    return At(static_cast<int>(cx + radius * std::sin(a)),
              static_cast<int>(cy - radius * std::cos(a)));
  };
  // The pointer is near-white (0.99); the body under it is at most a light grey.
  constexpr int kPointer = 235, kBody = 200;
  Paint(); // Drive at 0 dB: value 0.5, straight up
  EXPECT_GT(pointerAt(0).r, kPointer);
  EXPECT_LT(pointerAt(-135).r, kBody);
  editor.plug.Graphics()->UpdateControlsFromParameter(0, 0.0, true);
  Paint();
  EXPECT_GT(pointerAt(-135).r, kPointer);
  EXPECT_LT(pointerAt(0).r, kBody);
  editor.plug.Graphics()->UpdateControlsFromParameter(0, 1.0, true);
  Paint();
  EXPECT_GT(pointerAt(135).r, kPointer);
  EXPECT_LT(pointerAt(0).r, kBody);
}

TEST_F(EditorPicture, PowerGlyphIsOrangeWhileRunningAndGreyWhileBypassed) {
  const Pixel orange{255, 125, 60}, grey{64, 64, 64};
  Paint();
  EXPECT_GT(Count(5, 154, 41, 188, orange, 10), 40);
  EXPECT_EQ(Count(5, 154, 41, 188, grey, 6), 0);
  editor.plug.Graphics()->UpdateControlsFromParameter(9, 1.0, true);
  Paint();
  EXPECT_EQ(Count(5, 154, 41, 188, orange, 10), 0);
  EXPECT_GT(Count(5, 154, 41, 188, grey, 6), 40);
}

TEST_F(EditorPicture, LampOfABypassedBandIsLit) {
  Paint();
  const int lampX = 156, lampY = 31; // centre of the low shelf's lamp
  const int unlit = At(lampX, lampY).r;
  editor.plug.Graphics()->UpdateControlsFromParameter(10, 1.0, true);
  Paint();
  const int lit = At(lampX, lampY).r;
  EXPECT_LT(unlit, 160);
  EXPECT_GT(lit, 190);
  // A value pushed from outside that is not 1 keeps the lamp dark.
  editor.plug.Graphics()->UpdateControlsFromParameter(10, 0.5, true);
  Paint();
  EXPECT_EQ(At(lampX, lampY).r, unlit);
}

// The whole editor painted once, at whatever density its screen has.
class Canvas {
public:
  explicit Canvas(IPlugGraphics* g)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, g->Width(), g->Height())) {
    g->PaintRegion({0, 0, static_cast<double>(g->Width()), static_cast<double>(g->Height())},
                   surface);
    cairo_surface_flush(surface);
  }
  ~Canvas() { cairo_surface_destroy(surface); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // The red channel (the editor's greys are neutral).
  int At(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto* p =
        reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface)) +
        x;
    return static_cast<int>((*p >> 16) & 0xff);
  }

private:
  cairo_surface_t* surface;
};

// The one-pixel outlines of the preset buttons and the name box fall on pixel centres: across
// each edge one pixel has the outline's full grey and its neighbours the strip's near-black.
TEST(EditorPictureAtEveryDensity, PresetBarOutlinesAreOneCrispPixel) {
  const int grey = 64, strip = 12;
  for (int dpi : {72, 96, 120, 144}) {
    SCOPED_TRACE(dpi);
    Editor editor(dpi);
    IPlugGraphics* g = editor.plug.Graphics();
    const Canvas canvas(g);
    for (int index :
         {int{kPreviousButton}, kPreviousButton + 1, kPreviousButton + 2, int{kNameBox}}) {
      SCOPED_TRACE(index);
      const Rect r = g->GetControl(index)->rect;
      const int midX = static_cast<int>((r.left + r.right) / 2);
      const int midY = static_cast<int>((r.top + r.bottom) / 2);
      // Pixels across the top edge (downwards) and across the left edge (rightwards).
      const auto across = [&](bool top) {
        std::vector<int> line;
        const int from = static_cast<int>(std::floor(top ? r.top : r.left)) - 2;
        for (int i = from; i < from + 6; ++i)
          line.push_back(top ? canvas.At(midX, i) : canvas.At(i, midY));
        return line;
      };
      for (bool top : {true, false}) {
        const std::vector<int> line = across(top);
        int full = 0, dark = 0;
        for (int v : line) {
          full += std::abs(v - grey) <= 3;
          dark += std::abs(v - strip) <= 3;
        }
        EXPECT_EQ(full, 1) << (top ? "top" : "left") << " edge " << testing::PrintToString(line);
        EXPECT_EQ(dark, 5) << (top ? "top" : "left") << " edge " << testing::PrintToString(line);
      }
    }
  }
}

// The "SOFTRAN" label is drawn over the Soft Tran knob's drop shadow: the upper and lower halves
// of its letters are equally bright where the shadow's circle reaches into the label's middle.
TEST(EditorPictureAtEveryDensity, SoftTranLabelIsAboveTheKnobsShadow) {
  for (int dpi : {72, 96, 120, 144}) {
    SCOPED_TRACE(dpi);
    Editor editor(dpi);
    IPlugGraphics* g = editor.plug.Graphics();
    const Canvas canvas(g);
    const Rect r = g->GetControl(kSoftTranLabel)->rect;
    const int left = static_cast<int>(r.left), right = static_cast<int>(r.right);
    const int middle = (left + right) / 2, halfWidth = static_cast<int>(8 * g->QueryDpiScale());
    const auto brightest = [&](int y, int from, int to) {
      int best = 0;
      for (int x = from; x < to; ++x)
        best = std::max(best, canvas.At(x, y));
      return best;
    };
    // The rows of the letters, from anywhere along the label.
    int top = -1, bottom = -1;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
      if (brightest(y, left, right) <= 150) continue;
      if (top < 0) top = y;
      bottom = y + 1;
    }
    ASSERT_GT(bottom - top, 4);
    const int split = (top + bottom) / 2;
    int upper = 0, lower = 0;
    for (int y = top; y < bottom; ++y) {
      int& half = y < split ? upper : lower;
      half = std::max(half, brightest(y, middle - halfWidth, middle + halfWidth));
    }
    EXPECT_GT(lower, 150);
    EXPECT_NEAR(upper, lower, 8) << upper << " above " << lower;
    // Where the two overlap, clicks still go to the knob.
    EXPECT_EQ(g->FindControlAt(middle, static_cast<int>(r.top) + 2), kSoftTranKnob);
  }
}

// A name longer than the box ends inside it: nothing right of the box changes, and the name is
// drawn up to near the box's right edge.
TEST(EditorPictureAtEveryDensity, LongPresetNameStaysInsideItsBox) {
  for (int dpi : {72, 96, 120, 144}) {
    SCOPED_TRACE(dpi);
    Editor editor(dpi);
    IPlugGraphics* g = editor.plug.Graphics();
    auto* box = editor.plug.ControlAt<PWPresetMenu>(kNameBox);
    const Rect r = box->rect;
    const Canvas shortName(g);
    box->ShowText(std::string(80, 'W'));
    const Canvas longName(g);
    int changedOutside = 0, inkNearRight = 0;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
      for (int x = static_cast<int>(std::ceil(r.right)); x < g->Width(); ++x)
        changedOutside += shortName.At(x, y) != longName.At(x, y);
      for (int x = static_cast<int>(r.right - 30 * g->QueryDpiScale());
           x < static_cast<int>(r.right - 2); ++x)
        inkNearRight += longName.At(x, y) > 100;
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(inkNearRight, 10);
  }
}

TEST(EditorLifetime, DestroyingTheEditorReleasesTheSkinsPatternsAndFacesOnce) {
  cairo_pattern_t* accent;
  cairo_pattern_t* background;
  cairo_font_face_t* icons;
  {
    Editor editor(144);
    EditorSkin* skin = editor.plug.Skin();
    accent = cairo_pattern_reference(skin->accent);
    background = cairo_pattern_reference(skin->BackgroundGradient(0));
    icons = cairo_font_face_reference(skin->IconFont());
  }
  EXPECT_EQ(cairo_pattern_get_reference_count(accent), 1u);
  EXPECT_EQ(cairo_pattern_get_reference_count(background), 1u);
  EXPECT_EQ(cairo_font_face_get_reference_count(icons), 1u);
  cairo_pattern_destroy(accent);
  cairo_pattern_destroy(background);
  cairo_font_face_destroy(icons);
}

} // namespace
