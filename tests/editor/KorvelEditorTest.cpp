#include "EditorTestPlug.h"
#include "PictureCompare.h"
#include "RecordingViewContainer.h"
#include "TemporaryHome.h"
#include "editor/PWPresetMenu.h"
#include "editor/PresetBar.h"
#include "equaliser/Korvel.h"
#include "graphics/IPlugGraphics.h"
#include "platform/window/HeadlessScreen.h"
#include "presets/PWPresetsManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A Korvel whose presets live in a fresh home folder.
class KorvelEditorTest : public ::testing::Test {
protected:
  korvel::test::TemporaryHome home;
  korvel::window::HeadlessScreen screen{{144, 144}};
};

TEST_F(KorvelEditorTest, ConstructorBuildsTheEditorWithItsPresetBar) {
  auto plug = std::make_unique<Korvel>();
  auto* graphics = dynamic_cast<IPlugGraphics*>(plug->GetEditor());
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->Width(), 1110);
  EXPECT_EQ(graphics->Height(), 285);
  EXPECT_EQ(graphics->ControlCount(), 26);
  ASSERT_NE(plug->GetPresetBar(), nullptr);
  EXPECT_EQ(plug->GetPresetBar()->Menu()->Caption(), "Default");
  // The controls start from the parameters' values, which are also their reset values.
  const IControl* drive = ControlFor(*graphics, Korvel::kDrive);
  ASSERT_NE(drive, nullptr);
  EXPECT_DOUBLE_EQ(drive->Value(), plug->GetParameter(Korvel::kDrive)->Normalized());
  EXPECT_DOUBLE_EQ(drive->DefaultValue(), drive->Value());
}

TEST_F(KorvelEditorTest, RestoredStateShowsItsNameEvenWithoutSuchAPreset) {
  auto source = std::make_unique<Korvel>();
  StateChunk chunk;
  chunk.Append(static_cast<std::int32_t>(source->VersionNumber(false)));
  chunk.AppendString("Tape Air");
  chunk.Append(1.0);
  source->SaveParameters(chunk);

  auto restored = std::make_unique<Korvel>();
  EXPECT_EQ(restored->LoadState(chunk, 0), chunk.Size());
  EXPECT_EQ(restored->GetPresetBar()->Menu()->Caption(), "Tape Air");
  // The state carries the name, so it stays the current one.
  EXPECT_EQ(restored->PresetsManager().GetCurrentPresetName(), "Tape Air");
}

TEST_F(KorvelEditorTest, ResizingFromTheGripTellsTheHostsViewContainer) {
  auto plug = std::make_unique<Korvel>();
  auto* graphics = dynamic_cast<IPlugGraphics*>(plug->GetEditor());
  const auto frame = screen.CreateFrame({0, 0, 1800, 500});
  ASSERT_NE(graphics->OpenWindow(frame), korvel::window::WindowHandle::None);
  korvel::test::RecordingViewContainer container;
  graphics->SetViewContainer(&container);
  // The grip sits in the lower right corner: 1086..1110 x 261..285 at 144 dpi.
  screen.Drag(graphics->GetWindow(), {1100, 275}, 277, 0);
  ASSERT_FALSE(container.sizes.empty());
  EXPECT_EQ(container.sizes.back(), (std::pair<double, double>{1387, 356}));
  EXPECT_EQ(graphics->Width(), 1387);
  // The state records the user scale.
  StateChunk saved;
  plug->SaveState(saved);
  double scale = 0.0;
  saved.ReadAt(4 + 4 + 7, scale);
  EXPECT_NEAR(scale, 1387.0 / 1110.0, 1e-12);
  graphics->SetViewContainer(nullptr);
  graphics->CloseWindow();
}

// What one editor shows and does at a density: its size, every control's rectangles, its
// picture, and the Soft Tran value after a 60-pixel drag up from the knob's centre.
struct EditorAtDensity {
  int width = 0, height = 0;
  std::vector<Rect> rects;
  cairo_surface_t* picture = nullptr;
  double before = -1.0;
  double dragged = -1.0;

  EditorAtDensity() = default;
  EditorAtDensity(const EditorAtDensity&) = delete;
  EditorAtDensity& operator=(const EditorAtDensity&) = delete;
  ~EditorAtDensity() {
    if (picture) cairo_surface_destroy(picture);
  }
};

void Observe(korvel::window::HeadlessScreen& screen, Korvel& plug, EditorAtDensity& seen) {
  auto* graphics = dynamic_cast<IPlugGraphics*>(plug.GetEditor());
  ASSERT_NE(graphics, nullptr);
  seen.width = graphics->Width();
  seen.height = graphics->Height();
  IControl* softTran = nullptr;
  for (int i = 0; i < graphics->ControlCount(); ++i) {
    IControl* c = graphics->GetControl(i);
    for (const Rect& r : {c->rect, c->targetRect, c->designRect})
      seen.rects.push_back(r);
    if (c->paramIdx == Korvel::kSoftTran) softTran = c;
  }
  ASSERT_NE(softTran, nullptr);
  const auto frame = screen.CreateFrame({0, 0, 2000, 700});
  ASSERT_NE(graphics->OpenWindow(frame), korvel::window::WindowHandle::None);
  screen.AdvanceClock(100);
  seen.picture = screen.CaptureWindow(graphics->GetWindow());
  seen.before = softTran->Value();
  const Rect& knob = softTran->targetRect;
  screen.Drag(graphics->GetWindow(),
              {static_cast<int>((knob.left + knob.right) / 2),
               static_cast<int>((knob.top + knob.bottom) / 2)},
              0, -60, 6);
  seen.dragged = softTran->Value();
  graphics->CloseWindow();
}

// A Korvel made on the current screen, with the user scale `userScale` restored.
std::unique_ptr<Korvel> MakeAt(double userScale) {
  auto plug = std::make_unique<Korvel>();
  plug->RestoreEditorScale(userScale);
  return plug;
}

TEST(KorvelEditorDensity, AnEditorTakesTheScreensDensityAsAnEditorMadeThere) {
  struct Case {
    int made, shown, shownAgain;
    double userScale;
  } cases[] = {
      {96, 144, 96, 1.0},  // an LV2 instance made before its UI, on a denser screen and back
      {144, 96, 120, 1.0}, // made while a denser screen was current
      {96, 120, 144, 1.3}, // a restored user scale is kept
  };
  korvel::test::TemporaryHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.made << " dpi, shown at " << c.shown << " then "
                                    << c.shownAgain << ", user scale " << c.userScale);
    std::unique_ptr<Korvel> plug;
    {
      korvel::window::HeadlessScreen made{{c.made, c.made}};
      plug = MakeAt(c.userScale);
    }
    for (const int dpi : {c.shown, c.shownAgain}) {
      SCOPED_TRACE(testing::Message() << "at " << dpi << " dpi");
      korvel::window::HeadlessScreen screen{{dpi, dpi}};
      EditorAtDensity expected, seen;
      {
        auto fresh = MakeAt(c.userScale);
        Observe(screen, *fresh, expected);
      }
      plug->GetEditor()->AdoptScreenDensity();
      Observe(screen, *plug, seen);
      EXPECT_EQ(seen.width, expected.width);
      EXPECT_EQ(seen.height, expected.height);
      EXPECT_EQ(seen.width, std::lround(static_cast<int>(dpi / 96.0 * 740) * c.userScale));
      ASSERT_EQ(seen.rects.size(), expected.rects.size());
      for (std::size_t i = 0; i < seen.rects.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i / 3 << ", rectangle " << i % 3);
        EXPECT_EQ(seen.rects[i].left, expected.rects[i].left);
        EXPECT_EQ(seen.rects[i].top, expected.rects[i].top);
        EXPECT_EQ(seen.rects[i].right, expected.rects[i].right);
        EXPECT_EQ(seen.rects[i].bottom, expected.rects[i].bottom);
      }
      ASSERT_NE(seen.picture, nullptr);
      ASSERT_NE(expected.picture, nullptr);
      EXPECT_EQ(korvel::test::DifferentPixels(seen.picture, expected.picture), 0);
      // The same gearing: the drag moves the knob by what it moves a fresh one.
      EXPECT_EQ(seen.before, expected.before);
      EXPECT_GT(expected.dragged, expected.before);
      EXPECT_EQ(seen.dragged, expected.dragged);
      // The next round starts from the values a fresh editor starts from.
      plug->GetParameter(Korvel::kSoftTran)->SetFromNormalized(expected.before);
      plug->GetEditor()->UpdateControlsFromParameter(Korvel::kSoftTran, expected.before, true);
    }
  }
}

} // namespace
