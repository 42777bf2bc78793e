// The LV2 UI of the bundle, loaded through lv2ui_descriptor as hosts load it, inside a parent
// window the test owns on a private X server, and driven by XTEST input; then jalv.gtk3 showing
// it under that server with JACK's dummy driver.

#include "bindings/lv2/IPlugLV2.h"
#include "IPlug/IPlugParameter.h"
#include "LV2TestSupport.h"
#include "PictureCompare.h"
#include "TempDirectory.h"
#include "XTestInput.h"
#include "XvfbServer.h"
#include "equaliser/Korvel.h"
#include "equaliser/KorvelParameters.h"
#include "graphics/IPlugGraphics.h"
#include "platform/window/HeadlessScreen.h"
#include "platform/window/X11PopupMenu.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// Editor pixels at 96 dpi; the editor sits at the top-left corner of the parent, which sits at
// the screen's.
constexpr int kSoftTranX = 696, kSoftTranY = 68;
constexpr int kPresetNameX = 380, kPresetNameY = 171;
constexpr int kGripX = 732, kGripY = 182;
constexpr int kParameters = kParameterCount;
constexpr std::uint32_t kFirstParameterPort = 4; // after two inputs and two outputs
constexpr std::uint32_t kSoftTranPort = kFirstParameterPort + kSoftTran;
constexpr int kRunFrames = 64;

struct PortWrite {
  std::uint32_t port;
  float value;
};

class LV2Ui : public LV2Test {
protected:
  void SetUp() override {
    XvfbServer& server = XvfbServer::Shared();
    if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
    input = std::make_unique<XTestInput>(server.Name());
    ASSERT_TRUE(input->Connected());
    parent = input->CreateWindow(0, 0, 800, 260);
  }

  void TearDown() override {
    CloseUi();
    plugin.reset();
    if (input && parent) input->DestroyWindow(parent);
    input.reset();
  }

  // The bundle's UI for the instance, with the features a full host gives (leave some out to
  // see the UI refuse). False when the UI does not open.
  bool OpenUi(bool withParent = true, bool withInstanceAccess = true) {
    if (!plugin) plugin = Instance();
    if (!plugin) return false;
    LilvUIs* uis = lilv_plugin_get_uis(plugin->Plugin());
    LilvNode* uiUri = host.NewUri("urn:pellwick:korvel:ui");
    LilvNode* x11Ui = host.NewUri(LV2_UI__X11UI);
    const LilvUI* found = lilv_uis_get_by_uri(uis, uiUri);
    const bool isX11 = found && lilv_ui_is_a(found, x11Ui);
    char* binary =
        found ? lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(found)), nullptr)
              : nullptr;
    char* bundle =
        found ? lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(found)), nullptr)
              : nullptr;
    lilv_node_free(x11Ui);
    lilv_node_free(uiUri);
    lilv_uis_free(uis);
    EXPECT_NE(found, nullptr) << "the plug-in's Turtle names no urn:pellwick:korvel:ui";
    if (found == nullptr) return false;
    EXPECT_TRUE(isX11);
    library = dlopen(binary, RTLD_NOW);
    bundlePath = bundle;
    lilv_free(binary);
    lilv_free(bundle);
    EXPECT_NE(library, nullptr) << dlerror();
    if (!library) return false;
    const auto entry =
        reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    EXPECT_NE(entry, nullptr);
    if (!entry) return false;
    descriptor = entry(0);
    EXPECT_EQ(entry(1), nullptr);

    features.clear();
    for (const LV2_Feature* const* f = host.Features(HostFeatures::Full); *f; ++f)
      features.push_back(*f);
    parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
    accessFeature = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(plugin->Raw())};
    touchFeature = {LV2_UI__touch, &touch};
    resizeFeature = {LV2_UI__resize, &resize};
    if (withParent) features.push_back(&parentFeature);
    if (withInstanceAccess) features.push_back(&accessFeature);
    features.push_back(&touchFeature);
    features.push_back(&resizeFeature);
    features.push_back(nullptr);
    ui = descriptor->instantiate(descriptor, kStereoUri, bundlePath.c_str(), &LV2Ui::Write, &writes,
                                 &widget, features.data());
    if (!ui) return false;
    idle =
        static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    EXPECT_NE(idle, nullptr);
    Pump(150);
    return true;
  }

  void CloseUi() {
    if (ui) descriptor->cleanup(ui);
    ui = nullptr;
    if (library) dlclose(library);
    library = nullptr;
  }

  IPlugLV2& Plug() { return *static_cast<IPlugLV2*>(lilv_instance_get_handle(plugin->Raw())); }
  double Value(int index) { return Plug().GetParameter(index)->Value(); }

  // What a host does between events: the UI's idle call, and audio runs reading the ports.
  int Pump(int milliseconds) {
    int closed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
      if (ui && idle) closed = idle->idle(ui);
      RunAudio();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return closed;
  }

  void RunAudio() {
    std::vector<std::vector<float>> in(2, std::vector<float>(kRunFrames)), out = in;
    const float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    plugin->Run(inputs, outputs, kRunFrames);
  }

  // `drive` sends input from a thread of its own while the host's loop runs here.
  void Drive(const std::function<void(XTestInput&)>& drive) {
    DriveWhilePumping(XvfbServer::Shared().Name(), drive, [&] { Pump(0); });
    Pump(150);
  }

  std::vector<PortWrite> WritesTo(std::uint32_t port) const {
    std::vector<PortWrite> found;
    for (const PortWrite& w : writes)
      if (w.port == port) found.push_back(w);
    return found;
  }

  static void Write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
                    std::uint32_t protocol, const void* buffer) {
    EXPECT_EQ(size, sizeof(float));
    EXPECT_EQ(protocol, 0u);
    static_cast<std::vector<PortWrite>*>(controller)
        ->push_back({port, *static_cast<const float*>(buffer)});
  }
  static int Resize(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<LV2Ui*>(handle)->sizes.emplace_back(width, height);
    return 0;
  }
  static void Touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
    static_cast<LV2Ui*>(handle)->touches.emplace_back(port, grabbed);
  }

  std::unique_ptr<XTestInput> input;
  unsigned long parent = 0;
  std::unique_ptr<LilvTestInstance> plugin;
  void* library = nullptr;
  std::string bundlePath;
  const LV2UI_Descriptor* descriptor = nullptr;
  LV2UI_Handle ui = nullptr;
  LV2UI_Widget widget = nullptr;
  const LV2UI_Idle_Interface* idle = nullptr;
  LV2UI_Touch touch{this, &LV2Ui::Touch};
  LV2UI_Resize resize{this, &LV2Ui::Resize};
  LV2_Feature parentFeature{}, accessFeature{}, touchFeature{}, resizeFeature{};
  std::vector<const LV2_Feature*> features;
  std::vector<PortWrite> writes;
  std::vector<std::pair<std::uint32_t, bool>> touches;
  std::vector<std::pair<int, int>> sizes;
};

TEST_F(LV2Ui, OpensInTheHostsWindowAndTellsItsSize) {
  ASSERT_TRUE(OpenUi());
  ASSERT_NE(widget, nullptr);
  // The widget is the editor's X window, a child of the parent.
  const auto editor = reinterpret_cast<unsigned long>(widget);
  EXPECT_EQ(input->ParentOf(editor), parent);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), (std::pair{740, 190}));
  cairo_surface_t* picture = input->Capture(editor);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(picture), 740);
  cairo_surface_destroy(picture);
}

// What a fresh editor made on the headless screen at `dpi` shows, and the Soft Tran port value a
// 60-pixel drag up from the knob's centre gives there.
struct HeadlessEditor {
  cairo_surface_t* picture = nullptr;
  int width = 0, height = 0;
  float softTranAfterDrag = -1.0f;

  explicit HeadlessEditor(int dpi) {
    korvel::window::HeadlessScreen screen{{dpi, dpi}};
    const std::unique_ptr<Korvel> plug(CreateKorvel());
    if (!plug) return;
    IGraphics* editor = plug->GetEditor();
    width = editor->Width();
    height = editor->Height();
    if (editor->OpenWindow(screen.CreateFrame({0, 0, 2000, 700})) ==
        korvel::window::WindowHandle::None)
      return;
    screen.AdvanceClock(100);
    picture = screen.CaptureWindow(editor->GetWindow());
    const double s = dpi / 96.0;
    screen.Drag(editor->GetWindow(),
                {static_cast<int>(kSoftTranX * s), static_cast<int>(kSoftTranY * s)}, 0, -60, 6);
    const IPlugParameter* softTran = plug->GetParameter(Korvel::kSoftTran);
    for (int i = 0; i < editor->ControlCount(); ++i) {
      if (editor->GetControl(i)->paramIdx == Korvel::kSoftTran)
        softTranAfterDrag =
            static_cast<float>(softTran->FromNormalized(editor->GetControl(i)->Value()));
    }
    editor->CloseWindow();
  }
  ~HeadlessEditor() {
    if (picture) cairo_surface_destroy(picture);
  }
  HeadlessEditor(const HeadlessEditor&) = delete;
  HeadlessEditor& operator=(const HeadlessEditor&) = delete;
};

// The instance is made before any UI, with no screen current; its UI opens on a screen whose
// resource database says 144 dpi.
TEST_F(LV2Ui, OpensAtTheScreensDensityAsAnEditorMadeThere) {
  const HeadlessEditor expected(144);
  ASSERT_NE(expected.picture, nullptr);
  ASSERT_EQ(expected.width, 1110);
  input->DestroyWindow(parent);
  parent = input->CreateWindow(0, 0, 1200, 400);
  input->SetResources("Xft.dpi:\t144\n");
  const bool opened = OpenUi();
  input->SetResources(nullptr);
  ASSERT_TRUE(opened);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), (std::pair{expected.width, expected.height}));
  const auto editor = reinterpret_cast<unsigned long>(widget);
  cairo_surface_t* picture = input->Capture(editor);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(DifferentPixels(picture, expected.picture), 0);
  cairo_surface_destroy(picture);

  Drive([](XTestInput& in) { in.Drag(kSoftTranX * 3 / 2, kSoftTranY * 3 / 2, 0, -60, 6); });
  const std::vector<PortWrite> softTran = WritesTo(kSoftTranPort);
  ASSERT_FALSE(softTran.empty());
  EXPECT_GT(expected.softTranAfterDrag, 0.0f);
  EXPECT_EQ(softTran.back().value, expected.softTranAfterDrag);
}

TEST_F(LV2Ui, EditsReachTheControlPortInsideTouchesAndNoRunUndoesThem) {
  ASSERT_TRUE(OpenUi());
  Drive([](XTestInput& in) { in.Drag(kSoftTranX, kSoftTranY, 0, -40, 8); });
  const std::vector<PortWrite> softTran = WritesTo(kSoftTranPort);
  ASSERT_FALSE(softTran.empty());
  EXPECT_EQ(softTran.size(), writes.size()); // nothing but the dragged knob's port
  for (std::size_t i = 1; i < softTran.size(); ++i)
    EXPECT_GE(softTran[i].value, softTran[i - 1].value) << i;
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches.front(), (std::pair{kSoftTranPort, true}));
  EXPECT_EQ(touches.back(), (std::pair{kSoftTranPort, false}));
  // The host has not written the port back yet: runs read the old value and must leave the
  // edit alone, and the written value stands once the host does write it.
  const float edited = softTran.back().value;
  EXPECT_GT(edited, 0.0f);
  EXPECT_EQ(plugin->Get("soft_tran"), 0.0f);
  Pump(50);
  EXPECT_FLOAT_EQ(static_cast<float>(Value(kSoftTran)), edited);
  plugin->Set("soft_tran", edited);
  Pump(50);
  EXPECT_FLOAT_EQ(static_cast<float>(Value(kSoftTran)), edited);

  // A lamp click writes its switch's port once, as a gesture of its own.
  writes.clear();
  touches.clear();
  Drive([](XTestInput& in) { in.Click(156, 31); });
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes.front().port, kFirstParameterPort + 10);
  EXPECT_EQ(writes.front().value, 1.0f);
}

TEST_F(LV2Ui, PortEventsMoveTheControls) {
  ASSERT_TRUE(OpenUi());
  // The host sets Soft Tran to 0.5; one notch of the wheel then steps from there.
  const float half = 0.5f;
  descriptor->port_event(ui, kSoftTranPort, sizeof half, 0, &half);
  plugin->Set("soft_tran", half);
  Pump(50);
  Drive([](XTestInput& in) { in.Wheel(kSoftTranX, kSoftTranY, 1); });
  const std::vector<PortWrite> softTran = WritesTo(kSoftTranPort);
  ASSERT_EQ(softTran.size(), 1u);
  EXPECT_NEAR(softTran.front().value, 0.51f, 1e-6f);
  // Events for other ports, sizes or formats change nothing and send nothing.
  writes.clear();
  const double wide = 1.0;
  descriptor->port_event(ui, kSoftTranPort, sizeof wide, 0, &wide);
  descriptor->port_event(ui, 2, sizeof half, 0, &half);
  descriptor->port_event(ui, 200, sizeof half, 0, &half);
  descriptor->port_event(ui, kSoftTranPort, sizeof half, 7, &half);
  Pump(50);
  EXPECT_TRUE(writes.empty());
}

TEST_F(LV2Ui, ChangesMadeOnAnotherThreadAreNotWrittenToTheHost) {
  ASSERT_TRUE(OpenUi());
  // A state restore runs on the host's instantiation thread, while the UI lives on its own.
  std::thread restore([this] {
    Plug().BeginParameterGesture(15);
    Plug().SendParameterToHost(15, 0.5);
    Plug().EndParameterGesture(15);
    Plug().AnnouncePresetChange();
  });
  restore.join();
  Pump(50);
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(touches.empty());
  // The same calls on the UI's thread are written.
  Plug().SendParameterToHost(15, 0.5);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes.front().port, kSoftTranPort);
  EXPECT_FLOAT_EQ(writes.front().value, 0.5f);
}

TEST_F(LV2Ui, APresetFromTheBarWritesEverySixteenPorts) {
  // A user preset with every value at a quarter of its range, there before the instance is.
  const fs::path folder = home.Path() / "Documents" / "Pellwick" / "Korvel" / "presets";
  fs::create_directories(folder);
  std::ofstream preset(folder / "Quarter.pwp");
  preset << "Quarter,,,";
  for (int i = 0; i < kParameters; ++i)
    preset << "0.25,";
  preset.close();
  ASSERT_TRUE(OpenUi());
  Drive([](XTestInput& in) {
    in.Click(kPresetNameX, kPresetNameY);
    const auto menu = in.WaitForPopup();
    if (!menu) return;
    // "Default" first, "Quarter" second.
    const int row = korvel::window::X11PopupMenu::kRowHeight;
    in.Click(menu->x + 40, menu->y + korvel::window::X11PopupMenu::kBorder + row + row / 2);
  });
  std::set<std::uint32_t> ports;
  for (const PortWrite& w : writes) {
    ports.insert(w.port);
    const int index = static_cast<int>(w.port - kFirstParameterPort);
    EXPECT_FLOAT_EQ(w.value, static_cast<float>(Value(index))) << w.port;
  }
  EXPECT_EQ(ports.size(), static_cast<std::size_t>(kParameters));
  EXPECT_EQ(*ports.begin(), kFirstParameterPort);
  EXPECT_EQ(*ports.rbegin(), kFirstParameterPort + kParameters - 1);
  // The values are the preset's, and the next runs (ports not yet written back) keep them.
  Pump(50);
  EXPECT_NEAR(Plug().GetParameter(kDrive)->Normalized(), 0.25, 1e-9);
}

TEST_F(LV2Ui, TheCornerResizerResizesTheHostsWindow) {
  ASSERT_TRUE(OpenUi());
  sizes.clear();
  Drive([](XTestInput& in) { in.Drag(kGripX, kGripY, 74, 0, 2); });
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), (std::pair{814, 209})); // 74 pixels wider: scale 1.1
}

TEST_F(LV2Ui, AParentDestroyedFirstClosesTheUiWithoutACrash) {
  ASSERT_TRUE(OpenUi());
  input->DestroyWindow(parent);
  parent = 0;
  EXPECT_EQ(Pump(100), 1); // idle says the UI is gone
  CloseUi();
  // The instance keeps its editor: a new parent shows it again.
  parent = input->CreateWindow(0, 0, 800, 260);
  ASSERT_TRUE(OpenUi());
  EXPECT_EQ(Pump(50), 0);
}

TEST_F(LV2Ui, TwoEditorsOpenAtOnceEachWriteTheirOwnInstance) {
  ASSERT_TRUE(OpenUi());
  // A second instance with its editor in a second window of the host's, as two Korvels in a
  // session: the editors share the module's screen, which must outlive the first to close.
  auto second = Instance();
  ASSERT_TRUE(second);
  const unsigned long secondParent = input->CreateWindow(0, 300, 800, 260);
  std::vector<PortWrite> secondWrites;
  LV2_Feature secondAccess{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(second->Raw())};
  LV2_Feature secondParentFeature{
      LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(secondParent))};
  std::vector<const LV2_Feature*> secondFeatures{&secondParentFeature, &secondAccess, nullptr};
  LV2UI_Widget secondWidget = nullptr;
  LV2UI_Handle secondUi =
      descriptor->instantiate(descriptor, kStereoUri, bundlePath.c_str(), &LV2Ui::Write,
                              &secondWrites, &secondWidget, secondFeatures.data());
  ASSERT_NE(secondUi, nullptr);
  Pump(100);
  Drive([](XTestInput& in) { in.Wheel(kSoftTranX, 300 + kSoftTranY, 2); });
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(secondWrites.size(), 2u);
  CloseUi();
  secondWrites.clear();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(idle->idle(secondUi), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DriveWhilePumping(
      XvfbServer::Shared().Name(),
      [](XTestInput& in) { in.Wheel(kSoftTranX, 300 + kSoftTranY, 1); },
      [&] {
        idle->idle(secondUi);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      });
  for (int i = 0; i < 30; ++i) {
    idle->idle(secondUi);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(secondWrites.size(), 1u);
  descriptor->cleanup(secondUi);
  input->DestroyWindow(secondParent);
}

TEST_F(LV2Ui, AHostWithoutTheRequiredFeaturesGetsNoUiAndIsTold) {
  ASSERT_FALSE(OpenUi(true, false));
  ASSERT_FALSE(host.LogMessages().empty());
  EXPECT_NE(host.LogMessages().back().find("instance-access"), std::string::npos)
      << host.LogMessages().back();
  CloseUi();
  ASSERT_FALSE(OpenUi(false, true));
  EXPECT_NE(host.LogMessages().back().find("ui:parent"), std::string::npos)
      << host.LogMessages().back();
}

// ---- jalv.gtk3 ----

std::string FindProgram(const char* name) {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// A child process with its output in a file, stopped by its pid.
class Child {
public:
  Child(std::vector<std::string> argv, std::vector<std::string> environment, const fs::path& log) {
    pid = fork();
    if (pid == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> args, env;
      for (std::string& a : argv)
        args.push_back(a.data());
      args.push_back(nullptr);
      for (std::string& e : environment)
        env.push_back(e.data());
      env.push_back(nullptr);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  bool Running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

private:
  pid_t pid = -1;
};

TEST_F(LV2Ui, JalvShowsTheUiAndAKnobDragChangesItsPort) {
  const std::string jalv = FindProgram("jalv.gtk3");
  const std::string jackd = FindProgram("jackd");
  if (jalv.empty() || jackd.empty()) GTEST_SKIP() << "jalv.gtk3 or jackd is not installed";
  TempDirectory work;
  fs::create_directories(work.Path() / "lv2");
  fs::create_symlink(fs::path(KORVEL_LV2_PATH) / "Korvel.lv2", work.Path() / "lv2" / "Korvel.lv2");
  const std::string server = "korvel-test-" + std::to_string(getpid());
  // The sanitizer build's bundle needs their runtime preloaded into jalv, and with it GTK's
  // start-up deadlocks in glibc's bindtextdomain; the optimised build runs this test.
  if (std::string(KORVEL_TOOL_ENVIRONMENT).find("LD_PRELOAD") != std::string::npos)
    GTEST_SKIP() << "jalv.gtk3 cannot start with the sanitizer runtime preloaded";
  const std::vector<std::string> environment{
      "HOME=" + home.Path().string(), "DISPLAY=" + XvfbServer::Shared().Name(),
      "JACK_DEFAULT_SERVER=" + server, "LV2_PATH=" + (work.Path() / "lv2").string(),
      "PATH=/usr/bin:/bin"};
  Child jack({jackd, "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "1024"},
             environment, work.Path() / "jack.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(jack.Running()) << "jackd did not start";
  Child host({jalv, kStereoUri}, environment, work.Path() / "jalv.log");
  const auto window = input->WaitForTitle("Korvel", 15000);
  ASSERT_TRUE(window) << "jalv showed no window";
  unsigned long editor = 0;
  for (int i = 0; i < 200 && !editor; ++i) {
    editor = input->FindBySize(window->window, 740, 190);
    if (!editor) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(editor, 0u) << "no editor inside jalv's window";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cairo_surface_t* picture = input->Capture(editor);
  ASSERT_NE(picture, nullptr);
  std::set<std::uint32_t> colours;
  const auto* pixels =
      reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture));
  for (int i = 0; i < 740 * 190; i += 7)
    colours.insert(pixels[i] & 0xFFFFFF);
  cairo_surface_destroy(picture);
  EXPECT_GT(colours.size(), 50u) << "the editor inside jalv looks blank";

  const auto [x, y] = input->ScreenPosition(editor);
  input->Drag(x + kSoftTranX, y + kSoftTranY, 0, -40, 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // jalv's own record of its ports: File, Save, a folder name typed into its dialog; the state it
  // writes there holds every control port's value.
  const fs::path saved = fs::path("/tmp") / ("korvel-jalv-state-" + std::to_string(getpid()));
  fs::remove_all(saved);
  input->Click(window->x + 20, window->y + 12);
  const auto menu = input->WaitForPopup();
  ASSERT_TRUE(menu) << "jalv's File menu did not open";
  input->Click(menu->x + 40, menu->y + 12);
  const auto dialog = input->WaitForTitle("Save State", 10000);
  ASSERT_TRUE(dialog) << "jalv's save dialog did not open";
  input->Focus(dialog->window);
  input->Key("a", false, true);
  input->Type(saved.string());
  const fs::path state = saved / "state.ttl";
  // The first Enter may only take the dialog's completion of the name.
  for (int attempt = 0; attempt < 3 && !fs::exists(state); ++attempt) {
    input->Key("Return");
    for (int i = 0; i < 50 && !fs::exists(state); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(state)) << "jalv saved no state";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::ifstream file(state);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  fs::remove_all(saved);
  const std::size_t symbol = text.find("lv2:symbol \"soft_tran\"");
  ASSERT_NE(symbol, std::string::npos) << text;
  const std::size_t value = text.find("pset:value", symbol);
  ASSERT_NE(value, std::string::npos) << text;
  EXPECT_GT(std::strtod(text.c_str() + value + std::strlen("pset:value"), nullptr), 0.05) << text;
}

} // namespace
} // namespace korvel::test
