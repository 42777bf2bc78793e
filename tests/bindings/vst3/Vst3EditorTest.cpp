// Korvel.vst3's editor view inside a parent window the test owns on a private X server, driven
// only by the run loop the test's frame offers (its descriptor and timer callbacks, on the
// test's thread) and by XTEST input: gestures reach the host as begin, perform and end edit, and
// the corner resizer resizes through the frame.

#include "Vst3TestSupport.h"
#include "XTestInput.h"
#include "XvfbServer.h"

#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace korvel::test {
namespace {

using namespace vst3;

// Editor pixels at 96 dpi; the editor sits at the top-left corner of the parent, which sits at
// the screen's.
constexpr int kSoftTranX = 696, kSoftTranY = 68;
constexpr int kGripX = 732, kGripY = 182;
constexpr ParamID kSoftTranId = 16;

class KorvelVst3Editor : public Vst3Test {
protected:
  void SetUp() override {
    XvfbServer& server = XvfbServer::Shared();
    if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
    Vst3Test::SetUp();
    input = std::make_unique<XTestInput>(server.Name());
    ASSERT_TRUE(input->Connected());
    parent = input->CreateWindow(0, 0, 1200, 400);
    instance = Instance();
    ASSERT_TRUE(instance);
    view = instance->Controller()->createView(kEditorViewType);
    ASSERT_NE(view, nullptr);
  }

  void TearDown() override {
    if (view) {
      if (attached) view->removed();
      view->release();
    }
    instance.reset();
    if (input && parent) input->DestroyWindow(parent);
    input.reset();
  }

  bool Attach() {
    view->setFrame(&frame);
    attached = view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)),
                              kPlatformTypeX11EmbedWindowID) == kResultOk;
    Pump(150);
    return attached;
  }

  // The host's main loop for `milliseconds`: descriptor and timer callbacks only.
  void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
      frame.RunOnce(5);
    while (std::chrono::steady_clock::now() < end);
  }

  // A press at (x, y), a move by (dx, dy) in `steps`, a release, with the host's loop running
  // between the events.
  void Drag(int x, int y, int dx, int dy, int steps) {
    input->MoveTo(x, y);
    Pump(30);
    input->Press(1);
    Pump(30);
    for (int i = 1; i <= steps; ++i) {
      input->MoveTo(x + dx * i / steps, y + dy * i / steps);
      Pump(30);
    }
    input->Release(1);
    Pump(100);
  }

  unsigned long EditorWindow() { return input->FindBySize(parent, 740, 190); }

  std::unique_ptr<XTestInput> input;
  unsigned long parent = 0;
  std::unique_ptr<Vst3Instance> instance;
  IPlugView* view = nullptr;
  TestFrame frame;
  bool attached = false;
};

TEST_F(KorvelVst3Editor, OpensInTheHostsWindowDrivenByTheHostsRunLoop) {
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.Width(), 740);
  EXPECT_EQ(size.Height(), 190);
  ASSERT_TRUE(Attach());
  // The view asked the host's loop for the X connection's descriptor and a redraw timer.
  ASSERT_EQ(frame.handlers.size(), 1u);
  EXPECT_GE(frame.handlers[0].second, 0);
  ASSERT_EQ(frame.timers.size(), 1u);
  EXPECT_GT(frame.timerCalls, 0);
  const unsigned long editor = EditorWindow();
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(input->ParentOf(editor), parent);

  // A value the host sets moves the knob at the next redraw tick, which only the host's timer
  // callbacks run (no X event comes): the pictures before and after differ.
  const auto same = [](cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int bytes = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       static_cast<std::size_t>(bytes)) == 0;
  };
  cairo_surface_t* before = input->Capture(editor);
  ASSERT_NE(before, nullptr);
  instance->Controller()->setParamNormalized(kSoftTranId, 1.0);
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    frame.timers[0].first->onTimer();
  }
  cairo_surface_t* after = input->Capture(editor);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(same(before, after));
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);

  // Removed, the view leaves the host's loop and its window.
  ASSERT_EQ(view->removed(), kResultOk);
  attached = false;
  EXPECT_TRUE(frame.handlers.empty());
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(EditorWindow(), 0u);
}

TEST_F(KorvelVst3Editor, AKnobDragReachesTheHostAsBeginPerformEndEdit) {
  ASSERT_TRUE(Attach());
  instance->Handler().calls.clear();
  Drag(kSoftTranX, kSoftTranY, 0, -40, 8);
  const auto& calls = instance->Handler().calls;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().kind, 'b');
  EXPECT_EQ(calls.back().kind, 'e');
  double last = 0.0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].id, kSoftTranId) << i;
    if (i > 0 && i + 1 < calls.size()) {
      EXPECT_EQ(calls[i].kind, 'p') << i;
      EXPECT_GE(calls[i].value, last) << i;
      last = calls[i].value;
    }
  }
  EXPECT_GT(last, 0.0);
  EXPECT_DOUBLE_EQ(instance->Controller()->getParamNormalized(kSoftTranId), last);
}

TEST_F(KorvelVst3Editor, TheCornerResizerResizesThroughTheHostsFrame) {
  EXPECT_EQ(view->canResize(), kResultTrue);
  ViewRect wide{0, 0, 5000, 10};
  ASSERT_EQ(view->checkSizeConstraint(&wide), kResultOk);
  EXPECT_EQ(wide.Width(), 1110); // the largest user scale, 1.5, at the editor's aspect
  EXPECT_EQ(wide.Height(), 285);
  ViewRect small{0, 0, 10, 10};
  ASSERT_EQ(view->checkSizeConstraint(&small), kResultOk);
  EXPECT_EQ(small.Width(), 740);
  EXPECT_EQ(small.Height(), 190);

  ASSERT_TRUE(Attach());
  Drag(kGripX, kGripY, 74, 0, 2);
  ASSERT_FALSE(frame.resizeRequests.empty());
  EXPECT_EQ(frame.resizeRequests.back().Width(), 814); // 74 pixels wider: scale 1.1
  EXPECT_EQ(frame.resizeRequests.back().Height(), 209);
  ViewRect size{};
  view->getSize(&size);
  EXPECT_EQ(size.Width(), 814);

  // The host sizes the view itself: the editor follows without asking back.
  const std::size_t requests = frame.resizeRequests.size();
  ViewRect hostSize{0, 0, 962, 247};
  ASSERT_EQ(view->onSize(&hostSize), kResultOk);
  Pump(50);
  view->getSize(&size);
  EXPECT_EQ(size.Width(), 962);
  EXPECT_EQ(size.Height(), 247);
  EXPECT_EQ(frame.resizeRequests.size(), requests);
}

// The host's content scale factor is the editor's density: given before the view is attached it
// sizes the view the host reads, given while it is open it lays the editor out again and asks
// the frame for the new size; the size constraints follow it. Factors out of range are refused.
TEST_F(KorvelVst3Editor, TheHostsContentScaleSetsTheEditorsDensity) {
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid.Text(),
                                 reinterpret_cast<void**>(&scaling)),
            kResultOk);
  ASSERT_NE(scaling, nullptr);
  for (const float refused : {0.0f, -1.0f, std::nanf(""), 10.0f})
    EXPECT_EQ(scaling->setContentScaleFactor(refused), kInvalidArgument) << refused;
  ASSERT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
  ViewRect size{};
  view->getSize(&size);
  EXPECT_EQ(size.Width(), 1110);
  EXPECT_EQ(size.Height(), 285);
  ViewRect small{0, 0, 10, 10};
  ASSERT_EQ(view->checkSizeConstraint(&small), kResultOk);
  EXPECT_EQ(small.Width(), 1110) << "the smallest size at this density";
  EXPECT_EQ(small.Height(), 285);

  ASSERT_TRUE(Attach());
  EXPECT_NE(input->FindBySize(parent, 1110, 285), 0u);
  ASSERT_EQ(scaling->setContentScaleFactor(1.25f), kResultOk);
  Pump(100);
  ASSERT_FALSE(frame.resizeRequests.empty());
  EXPECT_EQ(frame.resizeRequests.back().Width(), 925);
  EXPECT_EQ(frame.resizeRequests.back().Height(), 237);
  view->getSize(&size);
  EXPECT_EQ(size.Width(), 925);
  scaling->release();
}

TEST_F(KorvelVst3Editor, AViewWithoutTheHostsRunLoopDoesNotOpen) {
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)),
                           kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), "HWND"),
            kInvalidArgument);
  EXPECT_EQ(EditorWindow(), 0u);
}

} // namespace
} // namespace korvel::test
