// Korvel.clap's editor embedded in a window of the host's on the suite's private X server, run
// only by the host's timer and descriptor calls: the window it opens in, its size and scale, a
// drag reaching the host as gesture events with values, the editor following the host's changes,
// the corner resizer asking the host, and a parent destroyed first.

#include "ClapTestSupport.h"
#include "XTestInput.h"
#include "XvfbServer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <poll.h>
#include <thread>

namespace korvel::test {
namespace {

// Editor pixels at 96 dpi; the editor sits at the top-left corner of the parent, which sits at
// the screen's.
constexpr int kSoftTranX = 696, kSoftTranY = 68;
constexpr int kGripX = 732, kGripY = 182;
constexpr clap_id kSoftTranId = IdOf(kSoftTran);

class KorvelClapGui : public ClapTest {
protected:
  void SetUp() override {
    XvfbServer& server = XvfbServer::Shared();
    if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
    ClapTest::SetUp();
    input = std::make_unique<XTestInput>(server.Name());
    ASSERT_TRUE(input->Connected());
    parent = input->CreateWindow(0, 0, 1200, 320);
  }

  void TearDown() override {
    if (plugin && gui) gui->destroy(plugin->Raw());
    plugin.reset();
    if (input && parent) input->DestroyWindow(parent);
    input.reset();
  }

  // The editor created, embedded in the parent and shown; false when any step is refused.
  bool OpenGui() {
    plugin = Plugin();
    if (!plugin) return false;
    gui = plugin->Extension<clap_plugin_gui>(CLAP_EXT_GUI);
    if (!gui || !gui->create(plugin->Raw(), CLAP_WINDOW_API_X11, false)) return false;
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    if (!gui->set_parent(plugin->Raw(), &window) || !gui->show(plugin->Raw())) return false;
    Pump(150);
    return true;
  }

  // What a host's main loop does: the plug-in's timers when due, its descriptors when readable
  // and, with `audio`, a block of processing whose output events the host keeps.
  void Pump(int milliseconds, bool audio = true) {
    const auto timer = plugin->Extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    const auto fd = plugin->Extension<clap_plugin_posix_fd_support>(CLAP_EXT_POSIX_FD_SUPPORT);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
      for (const auto& [descriptor, flags] : host.fds) {
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, 0) > 0) fd->on_fd(plugin->Raw(), descriptor, CLAP_POSIX_FD_READ);
      }
      for (const auto& [id, period] : host.timers)
        timer->on_timer(plugin->Raw(), id);
      if (audio) {
        std::vector<float> silence(64, 0.0f), out(64), out2(64);
        const float* in[] = {silence.data(), silence.data()};
        float* outs[] = {out.data(), out2.data()};
        OutputEvents toHost;
        plugin->Process(in, outs, 64, {}, &toHost);
        received.insert(received.end(), toHost.events.begin(), toHost.events.end());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
  }

  // `drive` sends input from a thread of its own while the host's loop runs here.
  void Drive(const std::function<void(XTestInput&)>& drive, bool audio = true) {
    DriveWhilePumping(XvfbServer::Shared().Name(), drive, [&] { Pump(0, audio); });
    Pump(150, audio);
  }

  unsigned long EditorWindow() { return input->FindBySize(parent, 740, 190); }

  std::unique_ptr<XTestInput> input;
  unsigned long parent = 0;
  std::unique_ptr<ClapTestPlugin> plugin;
  const clap_plugin_gui* gui = nullptr;
  std::vector<HostEvent> received;
};

TEST_F(KorvelClapGui, OpensEmbeddedInTheHostsWindowRunByItsTimerAndDescriptor) {
  ASSERT_TRUE(OpenGui());
  ASSERT_EQ(host.timers.size(), 1u);
  EXPECT_GT(host.timers.begin()->second, 0u);
  EXPECT_LE(host.timers.begin()->second, 25u);
  ASSERT_EQ(host.fds.size(), 1u);
  EXPECT_EQ(host.fds.begin()->second, CLAP_POSIX_FD_READ);

  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->get_preferred_api(plugin->Raw(), &api, &floating));
  EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
  EXPECT_FALSE(floating);
  EXPECT_TRUE(gui->is_api_supported(plugin->Raw(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui->is_api_supported(plugin->Raw(), CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui->is_api_supported(plugin->Raw(), "wayland", false));

  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(gui->get_size(plugin->Raw(), &width, &height));
  EXPECT_EQ(width, 740u);
  EXPECT_EQ(height, 190u);
  const unsigned long editor = EditorWindow();
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(input->ParentOf(editor), parent);
  // Painted by the timer's calls: the window is not one plain colour.
  cairo_surface_t* picture = input->Capture(editor);
  ASSERT_NE(picture, nullptr);
  const unsigned char* pixels = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  bool varied = false;
  for (int y = 0; y < 190 && !varied; y += 7)
    for (int x = 0; x < 740 && !varied; x += 7)
      varied = std::memcmp(pixels + y * stride + x * 4, pixels, 3) != 0;
  cairo_surface_destroy(picture);
  EXPECT_TRUE(varied);

  EXPECT_TRUE(gui->hide(plugin->Raw()));
  EXPECT_TRUE(gui->show(plugin->Raw()));
  gui->destroy(plugin->Raw());
  gui = nullptr;
  EXPECT_TRUE(host.timers.empty());
  EXPECT_TRUE(host.fds.empty());
  EXPECT_EQ(input->FindBySize(parent, 740, 190), 0u);
}

TEST_F(KorvelClapGui, AHostWithoutTimerSupportGetsNoEditor) {
  host.withheld = {CLAP_EXT_TIMER_SUPPORT};
  plugin = Plugin();
  ASSERT_TRUE(plugin);
  const auto* noTimers = plugin->Extension<clap_plugin_gui>(CLAP_EXT_GUI);
  EXPECT_FALSE(noTimers->create(plugin->Raw(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(noTimers->create(plugin->Raw(), CLAP_WINDOW_API_X11, true));
  EXPECT_TRUE(host.fds.empty());
}

TEST_F(KorvelClapGui, ADragReachesTheHostAsAGestureWithItsValues) {
  for (const bool audio : {true, false}) {
    SCOPED_TRACE(audio ? "while processing" : "through flush");
    received.clear();
    // A fresh editor each time: a second press on the same spot would be a double click.
    if (plugin) gui->destroy(plugin->Raw());
    ASSERT_TRUE(OpenGui());
    const double before = plugin->Value(kSoftTranId);
    const int flushRequests = host.flushRequests;
    Drive([](XTestInput& in) { in.Drag(kSoftTranX, kSoftTranY, 0, -40, 8); }, audio);
    if (!audio) {
      EXPECT_TRUE(received.empty());
      received = plugin->Flush({});
    }
    EXPECT_GT(host.flushRequests, flushRequests);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received.front(), (HostEvent{CLAP_EVENT_PARAM_GESTURE_BEGIN, kSoftTranId, 0.0}));
    EXPECT_EQ(received.back(), (HostEvent{CLAP_EVENT_PARAM_GESTURE_END, kSoftTranId, 0.0}));
    double last = before;
    for (std::size_t i = 1; i + 1 < received.size(); ++i) {
      EXPECT_EQ(received[i].type, CLAP_EVENT_PARAM_VALUE);
      EXPECT_EQ(received[i].id, kSoftTranId);
      EXPECT_GE(received[i].value, last);
      last = received[i].value;
    }
    EXPECT_GT(last, before);
    EXPECT_EQ(plugin->Value(kSoftTranId), last);
    EXPECT_TRUE(plugin->Flush({}).empty());
  }
}

TEST_F(KorvelClapGui, TheEditorFollowsTheHostsChanges) {
  ASSERT_TRUE(OpenGui());
  // The host sets Soft Tran to 0.5; one notch of the wheel then steps from there.
  plugin->Flush({{0, kSoftTranId, 0.5}});
  Pump(50);
  received.clear();
  Drive([](XTestInput& in) { in.Wheel(kSoftTranX, kSoftTranY, 1); });
  std::vector<double> values;
  for (const HostEvent& e : received)
    if (e.type == CLAP_EVENT_PARAM_VALUE && e.id == kSoftTranId) values.push_back(e.value);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_NEAR(values.front(), 0.51, 1e-9);
}

TEST_F(KorvelClapGui, SizesKeepTheProportionsAndTheResizerAsksTheHost) {
  ASSERT_TRUE(OpenGui());
  EXPECT_TRUE(gui->can_resize(plugin->Raw()));
  clap_gui_resize_hints hints{};
  ASSERT_TRUE(gui->get_resize_hints(plugin->Raw(), &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically);
  EXPECT_TRUE(hints.preserve_aspect_ratio);
  EXPECT_EQ(hints.aspect_ratio_width * 190, hints.aspect_ratio_height * 740);
  EXPECT_TRUE(gui->set_scale(plugin->Raw(), 1.0));

  const struct {
    std::uint32_t width, height, adjustedWidth, adjustedHeight;
  } sizes[] = {
      {2000, 2000, 1110, 285}, {100, 100, 740, 190}, {814, 400, 814, 209}, {2000, 209, 814, 209}};
  for (const auto& s : sizes) {
    std::uint32_t w = s.width, h = s.height;
    ASSERT_TRUE(gui->adjust_size(plugin->Raw(), &w, &h));
    EXPECT_EQ(w, s.adjustedWidth) << s.width << "x" << s.height;
    EXPECT_EQ(h, s.adjustedHeight) << s.width << "x" << s.height;
  }

  // The corner resizer asks the host for 74 pixels more width: scale 1.1.
  Drive([](XTestInput& in) { in.Drag(kGripX, kGripY, 74, 0, 2); });
  ASSERT_FALSE(host.resizeRequests.empty());
  EXPECT_EQ(host.resizeRequests.back(), (std::pair<std::uint32_t, std::uint32_t>{814, 209}));

  // The host's own size is taken without asking back; a size out of proportion is refused.
  host.resizeRequests.clear();
  EXPECT_FALSE(gui->set_size(plugin->Raw(), 900, 900));
  ASSERT_TRUE(gui->set_size(plugin->Raw(), 1110, 285));
  Pump(50);
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(gui->get_size(plugin->Raw(), &width, &height));
  EXPECT_EQ(width, 1110u);
  EXPECT_EQ(height, 285u);
  EXPECT_NE(input->FindBySize(parent, 1110, 285), 0u);
  EXPECT_TRUE(host.resizeRequests.empty());
}

// The host's scale is the editor's density: given before the window opens it sizes the editor
// the host reads, given while it is open it lays the editor out again and asks the host for the
// new size; the sizes the host may set follow it. Scales out of range are refused.
TEST_F(KorvelClapGui, TheHostsScaleSetsTheEditorsDensity) {
  plugin = Plugin();
  ASSERT_TRUE(plugin);
  gui = plugin->Extension<clap_plugin_gui>(CLAP_EXT_GUI);
  ASSERT_TRUE(gui && gui->create(plugin->Raw(), CLAP_WINDOW_API_X11, false));
  for (const double refused : {0.0, -1.0, std::nan(""), 10.0})
    EXPECT_FALSE(gui->set_scale(plugin->Raw(), refused)) << refused;
  ASSERT_TRUE(gui->set_scale(plugin->Raw(), 1.5));
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(gui->get_size(plugin->Raw(), &width, &height));
  EXPECT_EQ(width, 1110u);
  EXPECT_EQ(height, 285u);
  std::uint32_t w = 100, h = 100;
  ASSERT_TRUE(gui->adjust_size(plugin->Raw(), &w, &h));
  EXPECT_EQ(w, 1110u) << "the smallest size at this density";
  EXPECT_EQ(h, 285u);

  clap_window window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(plugin->Raw(), &window) && gui->show(plugin->Raw()));
  Pump(150);
  EXPECT_NE(input->FindBySize(parent, 1110, 285), 0u);

  ASSERT_TRUE(gui->set_scale(plugin->Raw(), 1.25));
  Pump(100);
  ASSERT_FALSE(host.resizeRequests.empty());
  EXPECT_EQ(host.resizeRequests.back(), (std::pair<std::uint32_t, std::uint32_t>{925, 237}));
  ASSERT_TRUE(gui->get_size(plugin->Raw(), &width, &height));
  EXPECT_EQ(width, 925u);
  EXPECT_EQ(height, 237u);
}

TEST_F(KorvelClapGui, AParentDestroyedFirstClosesTheEditorAndTellsTheHost) {
  ASSERT_TRUE(OpenGui());
  input->DestroyWindow(parent);
  parent = 0;
  // The server's notice may take a while on a slow (sanitizer) build.
  for (int waited = 0; waited < 5000 && host.closedCalls == 0; waited += 20)
    Pump(20);
  EXPECT_EQ(host.closedCalls, 1);
  gui->destroy(plugin->Raw());
  gui = nullptr;
  EXPECT_TRUE(host.timers.empty());
}

} // namespace
} // namespace korvel::test
