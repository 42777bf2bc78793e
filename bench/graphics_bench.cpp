// Cost of the editor's per-tick work: the dirty scan of an idle editor, a full repaint, and a
// host parameter change pushed through the control list. Controls fill a rounded rectangle, a
// stand-in of the right order for the maker's controls.
#include "BenchPlugin.h"
#include "graphics/IPlugGraphics.h"
#include "platform/window/HeadlessScreen.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kControls = 60; // about what the editor layout attaches

class PanelControl : public IControl {
public:
  using IControl::IControl;
  bool Draw(cairo_t* cr) override {
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.35);
    IGraphics::AddRoundedRectanglePath(cr, drawLeft, drawTop, drawWidth, drawHeight,
                                       ScaleLength(4.0));
    cairo_fill(cr);
    return true;
  }
};

struct Editor {
  Editor() : screen({144, 144}), graphics(new IPlugGraphics(&plug, nullptr, 740.0, 190.0)) {
    for (int i = 0; i < kControls; ++i) {
      const double x = (i % 15) * 48.0;
      const double y = (i / 15) * 46.0;
      graphics->AttachControl(
          new PanelControl(&plug, graphics->MakeScaledRect(x + 4, y + 4, 40, 38), i % 16));
    }
    plug.RefreshParameterControls();
  }
  korvel::window::HeadlessScreen screen;
  BenchPlugin plug;
  IPlugGraphics* graphics; // owned by plug
};

void IdleTick(benchmark::State& state) {
  Editor editor;
  for (int i = 0; i < kControls; ++i)
    editor.graphics->GetControl(i)->MarkClean();
  for (auto _ : state) {
    Rect area;
    benchmark::DoNotOptimize(editor.graphics->CollectDirtyArea(area));
  }
}
BENCHMARK(IdleTick);

void FullRepaint(benchmark::State& state) {
  Editor editor;
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, editor.graphics->Width(), editor.graphics->Height());
  const Rect whole{0, 0, static_cast<double>(editor.graphics->Width()),
                   static_cast<double>(editor.graphics->Height())};
  for (auto _ : state) {
    editor.graphics->PaintRegion(whole, surface);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

void HostParameterChange(benchmark::State& state) {
  Editor editor;
  double value = 0.0;
  for (auto _ : state) {
    value = value > 0.9 ? 0.0 : value + 0.01;
    editor.graphics->UpdateControlsFromParameter(3, value, true);
  }
}
BENCHMARK(HostParameterChange);

} // namespace
