#include "EditorTestPlug.h"
#include "TempDirectory.h"
#include "editor/PWBackground.h"
#include "editor/PWButton.h"
#include "editor/PWBypassButton.h"
#include "editor/PWCornerResizer.h"
#include "editor/PWPresetMenu.h"
#include "editor/PWText.h"
#include "editor/PWVintageKnob2.h"
#include "editor/PresetBar.h"
#include "platform/window/HeadlessScreen.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using korvel::window::HeadlessScreen;

// The panel's controls and the preset bar's.
constexpr int kControlCount = 26;

struct Editor {
  explicit Editor(int dpi) : screen({dpi, dpi}), plug((folder.Path() / "presets").string()) {}
  // The fixed label showing `text`.
  PWText* Label(const std::string& text) const {
    for (PWText* label : plug.ControlsOf<PWText>())
      if (label->Text() == text) return label;
    return nullptr;
  }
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
    const std::vector<PWBackground*> backgrounds = editor.plug.ControlsOf<PWBackground>();
    ASSERT_EQ(backgrounds.size(), 2u); // the panel's and the preset bar's strip
    const struct {
      const char* what;
      const IControl* control;
      Rect expected;
    } rects[] = {
        {"panel", backgrounds[0], scaled(0, 0, 740, 190)},
        {"Drive", editor.plug.ControlFor(kDrive), scaled(20, 30, 110, 110)},
        {"Output", editor.plug.ControlFor(kOutput), scaled(42, 52, 66, 66)},
        {"High Pass Freq", editor.plug.ControlFor(kHighPassFreq), scaled(540, 30, 110, 110)},
        {"Low Shelf bypass", editor.plug.ControlFor(kLowShelfBypass), scaled(140, 15, 32, 32)},
        {"Phase", editor.plug.ControlFor(kPhase), scaled(667, 118, 56, 24)},
        {"Soft Tran", editor.plug.ControlFor(kSoftTran), scaled(664, 36, 64, 64)},
        {"product name", editor.Label("Korvel"), scaled(680, 0, 50, 30)},
        {"strip", backgrounds[1], scaled(0, 154, 740, 36)},
        {"name box", editor.plug.ControlsOf<PWPresetMenu>().at(0), scaled(262, 162, 250, 20)},
        {"resizer", editor.plug.ControlsOf<PWCornerResizer>().at(0), scaled(724, 174, 16, 16)},
    };
    for (const auto& r : rects) {
      SCOPED_TRACE(r.what);
      ASSERT_NE(r.control, nullptr);
      EXPECT_EQ(r.control->targetRect, r.expected);
    }
    // The power button keeps its 5-pixel margin at every density.
    const IControl* powerButton = editor.plug.ControlFor<PWPowerButton>(kBypass);
    ASSERT_NE(powerButton, nullptr);
    const Rect power = powerButton->targetRect;
    EXPECT_EQ(power.left, 5.0);
    EXPECT_EQ(power.right, 5.0 + 36 * c.s);
    EXPECT_EQ(power.bottom - power.top, std::trunc(34 * c.s));
    // A knob's drawn area reaches below it for the read-out's descenders.
    EXPECT_EQ(editor.plug.ControlFor(kDrive)->rect.bottom, 140 * c.s + std::trunc(5 * c.s));
  }
}

TEST(EditorLayout, EveryParameterHasOneControlOfItsClass) {
  Editor editor(96);
  const IGraphics& g = *editor.plug.Graphics();
  ASSERT_EQ(g.ControlCount(), kControlCount);
  const auto isKnob = [](IControl* c) { return dynamic_cast<PWVintageKnob2*>(c) != nullptr; };
  const auto isLamp = [](IControl* c) { return dynamic_cast<PWBypassButton*>(c) != nullptr; };
  const struct {
    int param;
    std::function<bool(IControl*)> isClass;
  } rows[] = {
      {kDrive, isKnob},
      {kLowShelfFreq, isKnob},
      {kLowShelfGain, isKnob},
      {kMidFreq, isKnob},
      {kMidGain, isKnob},
      {kHighShelfFreq, isKnob},
      {kHighShelfGain, isKnob},
      {kHighPassFreq, isKnob},
      {kPhase, [](IControl* c) { return dynamic_cast<PWFasicaButton*>(c) != nullptr; }},
      {kBypass, [](IControl* c) { return dynamic_cast<PWPowerButton*>(c) != nullptr; }},
      {kLowShelfBypass, isLamp},
      {kMidBypass, isLamp},
      {kHighShelfBypass, isLamp},
      {kHighPassBypass, isLamp},
      {kOutput, isKnob},
      {kSoftTran, isKnob},
  };
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kParameterCount));
  int bound = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.param);
    int controls = 0;
    for (int i = 0; i < g.ControlCount(); ++i)
      controls += g.GetControl(i)->paramIdx == row.param;
    EXPECT_EQ(controls, 1);
    bound += controls;
    IControl* control = editor.plug.ControlFor(row.param);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(row.isClass(control));
  }
  // The rest draw the panel and run the preset bar, bound to no parameter.
  for (int i = 0; i < g.ControlCount(); ++i)
    bound += g.GetControl(i)->paramIdx < 0;
  EXPECT_EQ(bound, kControlCount);
  EXPECT_NE(editor.Label("SOFTRAN"), nullptr);
  EXPECT_NE(editor.Label(EditorSkin::glyphLogo), nullptr);
  EXPECT_NE(editor.Label("Korvel"), nullptr);
  EXPECT_EQ(editor.plug.ControlsOf<PWPresetButton>().size(), 3u);
  EXPECT_EQ(editor.plug.ControlsOf<PWPresetMenu>().size(), 1u);
  EXPECT_EQ(editor.plug.ControlsOf<PWCornerResizer>().size(), 1u);

  // Each ring and its cap point at each other; the cap starts without a read-out.
  const std::pair<int, int> pairs[] = {{kDrive, kOutput},
                                       {kLowShelfFreq, kLowShelfGain},
                                       {kMidFreq, kMidGain},
                                       {kHighShelfFreq, kHighShelfGain}};
  for (const auto& [ring, cap] : pairs) {
    SCOPED_TRACE(ring);
    auto* outer = editor.plug.ControlFor<PWVintageKnob2>(ring);
    auto* inner = editor.plug.ControlFor<PWVintageKnob2>(cap);
    EXPECT_EQ(outer->Partner(), inner);
    EXPECT_EQ(inner->Partner(), outer);
    EXPECT_FALSE(outer->ValueHidden());
    EXPECT_TRUE(inner->ValueHidden());
  }
  EXPECT_EQ(editor.plug.ControlFor<PWVintageKnob2>(kHighPassFreq)->Partner(), nullptr);
  EXPECT_TRUE(editor.plug.ControlFor<PWVintageKnob2>(kSoftTran)->ValueHidden());
}

// A click in the centre of a ring lands on its cap (attached later); the ring takes the rest.
TEST(EditorLayout, ConcentricPairSplitsClicksAndMovesTheReadOut) {
  Editor editor(96);
  IPlugGraphics* g = editor.plug.Graphics();
  auto* drive = editor.plug.ControlFor<PWVintageKnob2>(kDrive);
  auto* output = editor.plug.ControlFor<PWVintageKnob2>(kOutput);
  const MouseModifiers left{true, false, false, false, false};

  g->HandleMouseDown(75, 85, left);
  g->HandleMouseDrag(75, 74, left);
  g->HandleMouseUp(75, 74, left);
  // The host hears of Output alone, in one gesture; Drive only redraws without its read-out.
  EXPECT_EQ(editor.plug.events, (std::vector<std::string>{EditorTestPlug::Event("begin", kOutput),
                                                          EditorTestPlug::Event("send", kOutput),
                                                          EditorTestPlug::Event("end", kOutput)}));
  EXPECT_GT(editor.plug.Normalized(kOutput), 0.5);
  EXPECT_DOUBLE_EQ(editor.plug.Normalized(kDrive), 0.5);
  EXPECT_FALSE(output->ValueHidden());
  EXPECT_TRUE(drive->ValueHidden());

  g->HandleMouseDown(26, 85, left);
  g->HandleMouseDrag(26, 74, left);
  g->HandleMouseUp(26, 74, left);
  EXPECT_GT(editor.plug.Normalized(kDrive), 0.5);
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
  auto* drive = editor.plug.ControlFor<PWVintageKnob2>(kDrive);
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
  editor.plug.Graphics()->UpdateControlsFromParameter(kDrive, 0.0, true);
  Paint();
  EXPECT_GT(pointerAt(-135).r, kPointer);
  EXPECT_LT(pointerAt(0).r, kBody);
  editor.plug.Graphics()->UpdateControlsFromParameter(kDrive, 1.0, true);
  Paint();
  EXPECT_GT(pointerAt(135).r, kPointer);
  EXPECT_LT(pointerAt(0).r, kBody);
}

TEST_F(EditorPicture, PowerGlyphIsOrangeWhileRunningAndGreyWhileBypassed) {
  const Pixel orange{255, 125, 60}, grey{64, 64, 64};
  Paint();
  EXPECT_GT(Count(5, 154, 41, 188, orange, 10), 40);
  EXPECT_EQ(Count(5, 154, 41, 188, grey, 6), 0);
  editor.plug.Graphics()->UpdateControlsFromParameter(kBypass, 1.0, true);
  Paint();
  EXPECT_EQ(Count(5, 154, 41, 188, orange, 10), 0);
  EXPECT_GT(Count(5, 154, 41, 188, grey, 6), 40);
}

TEST_F(EditorPicture, LampOfABypassedBandIsLit) {
  Paint();
  const int lampX = 156, lampY = 31; // centre of the low shelf's lamp
  const int unlit = At(lampX, lampY).r;
  editor.plug.Graphics()->UpdateControlsFromParameter(kLowShelfBypass, 1.0, true);
  Paint();
  const int lit = At(lampX, lampY).r;
  EXPECT_LT(unlit, 160);
  EXPECT_GT(lit, 190);
  // A value pushed from outside that is not 1 keeps the lamp dark.
  editor.plug.Graphics()->UpdateControlsFromParameter(kLowShelfBypass, 0.5, true);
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
    std::vector<IControl*> outlined;
    for (PWPresetButton* button : editor.plug.ControlsOf<PWPresetButton>())
      outlined.push_back(button);
    outlined.push_back(editor.plug.ControlsOf<PWPresetMenu>().at(0));
    for (const IControl* control : outlined) {
      SCOPED_TRACE(IndexOf(*g, control));
      const Rect r = control->rect;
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
    const Rect r = editor.Label("SOFTRAN")->rect;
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
    EXPECT_EQ(g->FindControlAt(middle, static_cast<int>(r.top) + 2),
              IndexOf(*g, editor.plug.ControlFor(kSoftTran)));
  }
}

// A name longer than the box ends inside it: nothing right of the box changes, and the name is
// drawn up to near the box's right edge.
TEST(EditorPictureAtEveryDensity, LongPresetNameStaysInsideItsBox) {
  for (int dpi : {72, 96, 120, 144}) {
    SCOPED_TRACE(dpi);
    Editor editor(dpi);
    IPlugGraphics* g = editor.plug.Graphics();
    auto* box = editor.plug.ControlsOf<PWPresetMenu>().at(0);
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
