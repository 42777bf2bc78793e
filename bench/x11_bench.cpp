// Cost of the editor's redraw on an X display (a private Xvfb): what one tick of the 40 fps
// redraw timer does at a host's idle call after a knob moved (collect the dirty area, paint it
// off-screen, copy it to the window), and copying the whole editor to its window (an exposure,
// the window opening), at 96 and 144 dpi. Each iteration waits for the server (XSync), so the
// figures include the trip to the X server and its drawing.
#include "TemporaryHome.h"
#include "XTestInput.h"
#include "XvfbServer.h"
#include "equaliser/Korvel.h"
#include "graphics/IGraphicsWin.h"
#include "graphics/IPlugGraphics.h"
#include "platform/window/X11Screen.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

namespace kw = korvel::window;

std::intptr_t FrameProcedure(kw::WindowHandle window, kw::Message& message) {
  return kw::CurrentWindowSystem()->DefaultProcedure(window, message);
}

struct Editor {
  // Density through the display's resource database, read when the screen opens.
  explicit Editor(int dpi) {
    korvel::test::XvfbServer& server = korvel::test::XvfbServer::Shared();
    if (!server.Running()) return;
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    korvel::test::XTestInput(server.Name()).SetResources(resources.c_str());
    std::string error;
    screen = kw::X11Screen::Open(server.Name(), error);
    if (!screen) return;
    plug = std::make_unique<Korvel>();
    graphics = dynamic_cast<IPlugGraphics*>(plug->GetEditor());
    screen->RegisterClass({"BenchFrame", &FrameProcedure, 0});
    kw::WindowCreation creation;
    creation.className = "BenchFrame";
    creation.title = "bench";
    creation.style = kw::WindowStyle::Visible;
    creation.bounds = {0, 0, graphics->Width(), graphics->Height()};
    frame = screen->CreateWindow(creation);
    view = graphics->OpenWindow(frame);
    for (int i = 0; i < 20; ++i)
      screen->WaitAndDispatch(5);
  }
  ~Editor() {
    if (graphics) graphics->CloseWindow();
    plug.reset();
    if (screen) screen->DestroyWindow(frame);
  }
  bool Ready() const { return view != kw::WindowHandle::None; }
  void Sync() const { screen->Sync(); }

  korvel::test::TemporaryHome home;
  std::unique_ptr<kw::X11Screen> screen;
  std::unique_ptr<Korvel> plug;
  IPlugGraphics* graphics = nullptr;
  kw::WindowHandle frame = kw::WindowHandle::None;
  kw::WindowHandle view = kw::WindowHandle::None;
};

// One wheel notch on the Drive ring, then the redraw timer's tick.
void BM_X11KnobStepTick(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  if (!editor.Ready()) {
    state.SkipWithError("no X server (Xvfb) for the benchmark");
    return;
  }
  const double s = editor.graphics->QueryDpiScale();
  const int x = static_cast<int>(75 * s), y = static_cast<int>(85 * s);
  int delta = 1;
  for (auto _ : state) {
    editor.graphics->HandleMouseWheel(x, y, MouseModifiers{}, delta);
    delta = -delta;
    kw::Message tick;
    tick.kind = kw::MessageKind::Timer;
    tick.timerId = IGraphicsWin::kRedrawTimerId;
    editor.screen->SendMessage(editor.view, tick);
    editor.Sync();
  }
}
BENCHMARK(BM_X11KnobStepTick)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

// The whole editor window repainted and copied, as when it opens or is exposed.
void BM_X11FullRepaint(benchmark::State& state) {
  Editor editor(static_cast<int>(state.range(0)));
  if (!editor.Ready()) {
    state.SkipWithError("no X server (Xvfb) for the benchmark");
    return;
  }
  for (auto _ : state) {
    editor.screen->Invalidate(editor.view, nullptr, false);
    editor.screen->UpdateNow(editor.view);
    editor.Sync();
  }
}
BENCHMARK(BM_X11FullRepaint)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

} // namespace
