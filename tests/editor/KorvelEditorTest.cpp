#include "RecordingViewContainer.h"
#include "TemporaryHome.h"
#include "editor/PWPresetMenu.h"
#include "editor/PresetBar.h"
#include "equaliser/Korvel.h"
#include "graphics/IPlugGraphics.h"
#include "platform/window/HeadlessScreen.h"
#include "presets/PWPresetsManager.h"

#include <gtest/gtest.h>
#include <memory>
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
  const IControl* drive = graphics->GetControl(1);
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
  // The manager keeps its own current preset; only the box shows the stored name.
  EXPECT_EQ(restored->PresetsManager().GetCurrentPresetName(), "Default");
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

} // namespace
