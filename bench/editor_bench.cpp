// Cost of drawing the Korvel editor: a full repaint (the window opening, a preset applied) and
// the repaint after one knob moved (the common case while the user turns a knob), at 96 and
// 144 dpi.
#include "TemporaryHome.h"
#include "equaliser/Korvel.h"
#include "graphics/IPlugGraphics.h"
#include "platform/window/HeadlessScreen.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Editor {
  explicit Editor(int dpi) : screen({dpi, dpi}) {
    plug = std::make_unique<Korvel>();
    graphics = dynamic_cast<IPlugGraphics*>(plug->GetEditor());
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, graphics->Width(), graphics->Height());
  }
  ~Editor() { cairo_surface_destroy(surface); }

  // Presets go to a scratch home so the benchmark leaves the user's folder alone.
  korvel::test::TemporaryHome home;
  korvel::window::HeadlessScreen screen;
  std::unique_ptr<Korvel> plug;
  IPlugGraphics* graphics = nullptr;
  cairo_surface_t* surface = nullptr;
};

void BM_FullRepaint(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  const Rect all{0, 0, static_cast<double>(editor.graphics->Width()),
                 static_cast<double>(editor.graphics->Height())};
  for (auto _ : state) {
    editor.graphics->PaintRegion(all, editor.surface);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

// One wheel notch on the Drive ring, then the timer tick's work: collect the dirty area and
// paint it.
void BM_KnobStepRepaint(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  const double s = editor.graphics->QueryDpiScale();
  const int x = static_cast<int>(26 * s), y = static_cast<int>(85 * s);
  editor.graphics->PaintRegion({0, 0, 1, 1}, editor.surface); // everything clean
  int delta = 1;
  for (auto _ : state) {
    editor.graphics->HandleMouseWheel(x, y, MouseModifiers{}, delta);
    delta = -delta;
    Rect area;
    editor.graphics->CollectDirtyArea(area);
    editor.graphics->PaintRegion(area, editor.surface);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KnobStepRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

} // namespace
