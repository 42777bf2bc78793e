// The editor of the real module on a real X display (a private Xvfb), driven by XTEST input:
// each gesture must reach the host exactly as the same gesture on the headless screen does, and
// the window's pixels must equal the headless screen's picture of the same state. Then
// korvel-host's editor --window as a person runs it.

#include "host/EditorSession.h"

// gtest before Xlib, whose None and Bool macros clash with gtest's names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "PictureCompare.h"
#include "TempDirectory.h"
#include "TemporaryHome.h"
#include "XTestInput.h"
#include "XvfbServer.h"
#include "host/HostFrame.h"
#include "host/KorvelState.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/UserPresets.h"
#include "platform/window/HeadlessScreen.h"
#include "platform/window/X11PopupMenu.h"
#include "platform/window/X11Screen.h"

#include <X11/Xlib.h>
#include <atomic>
#include <cairo.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#undef None

namespace {

namespace fs = std::filesystem;
namespace kw = korvel::window;
using Event = HostAutomation::Event;
using korvel::test::DifferentPixels;
using korvel::test::TemporaryHome;
using korvel::test::XTestInput;
using korvel::test::XvfbServer;

// Editor pixels at 96 dpi.
constexpr kw::PointI kSoftTranKnob{696, 68};
constexpr kw::PointI kLowShelfLamp{156, 31};
constexpr kw::PointI kPresetName{380, 171};
constexpr kw::PointI kSaveButton{530, 171};
// The window measures 740 by 190 at this scale, so the grip point lies 8 pixels in from the right
// and bottom edges.
constexpr kw::PointI kResizeGrip{732, 182};
// Both kinds of drag use the same step count, because the recorded events are later compared one
// by one, intermediate values included.
constexpr int kDragSteps = 8;
// Long enough for several redraw ticks.
constexpr int kSettleMs = 150;

// What the host saw of one run of the editor.
struct Outcome {
  std::vector<Event> events;
  std::vector<AAX_Point> sizeRequests;
  std::vector<double> values; // the plug-in's own, from its state
  std::string preset;
  std::vector<std::string> presets;
  // Owned by the outcome and released in its destructor; null until a run has captured the window.
  cairo_surface_t* picture = nullptr;

  // Copies are deleted because two of them would destroy the same surface. Declaring the copy
  // constructor also removes the implicit default one, so it is asked for here.
  Outcome() = default;
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  ~Outcome() {
    if (picture) cairo_surface_destroy(picture);
  }
};

// One gesture in two forms that must have the same effect. `real` may be null when the gesture is
// only passed to RunHeadless.
struct Gesture {
  const char* what;
  // On the headless screen, in the editor window's coordinates.
  std::function<void(kw::HeadlessScreen&, kw::WindowHandle view)> headless;
  // On the display, from a thread of its own; `origin` is the editor window's screen position.
  std::function<void(XTestInput&, kw::PointI origin)> real;
};

// Compares kind, id and value in order, with values matched exactly and no tolerance. `why` is
// written only when the result is false.
bool SameEvents(const std::vector<Event>& a, const std::vector<Event>& b, std::string& why) {
  if (a.size() != b.size()) {
    why = std::to_string(a.size()) + " events against " + std::to_string(b.size());
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].id != b[i].id || a[i].value != b[i].value) {
      why = "event " + std::to_string(i) + " differs (id " + a[i].id + " against " + b[i].id +
            ", value " + std::to_string(a[i].value) + " against " + std::to_string(b[i].value) +
            ")";
      return false;
    }
  }
  return true;
}

// Runs one gesture on either screen and gathers what the host saw. Each run goes through Load,
// opening a session, the gesture, Collect, the picture and Close, in that order, since the later
// steps need the session and instance that Close destroys.
class X11Editor : public ::testing::Test {
protected:
  void SetUp() override {
    XvfbServer& server = XvfbServer::Shared();
    // A skip in SetUp keeps the test body from running, so a machine without an X server reports a
    // skip and not a failure.
    if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
  }

  // A module and an instance on `system`, with a user preset "Warm" (Drive at 4 dB) saved first.
  void Load(kw::WindowSystem& system) {
    PluginModule::Options options;
    options.quiet = true;
    options.windowSystem = &system;
    std::string error;
    module = PluginModule::Load(KORVEL_MODULE_PATH, options, error);
    ASSERT_TRUE(module) << error;
    {
      // The preset is saved by an instance that ends with this block. The instance under test is
      // created afterwards, so the Drive change can reach it only through the stored preset.
      auto saver = PluginInstance::Create(*module, 2, 48000.0, error);
      ASSERT_TRUE(saver) << error;
      double drive = 0.0;
      // SetNormalized takes the normalized value, so the 4 dB are converted first.
      ASSERT_TRUE(saver->NormalizedFromReal(*saver->FindParameter("Drive"), 4.0, drive));
      saver->SetNormalized(*saver->FindParameter("Drive"), drive);
      ASSERT_TRUE(UserPresets::Save("Warm", *saver, error)) << error;
    }
    instance = PluginInstance::Create(*module, 2, 48000.0, error);
    ASSERT_TRUE(instance) << error;
  }

  // Reads values and preset name out of the encoded state, because the event list alone would miss
  // a change the editor makes without telling the host. Needs a live instance and session, so it
  // comes before Close.
  void Collect(Outcome& outcome) {
    outcome.events = instance->Automation().Events();
    outcome.sizeRequests = session->Container().SizeRequests();
    std::vector<unsigned char> bytes;
    KorvelState state;
    std::string error;
    ASSERT_EQ(instance->GetState(bytes), AAX_SUCCESS);
    ASSERT_TRUE(KorvelState::Decode(bytes, state, error)) << error;
    outcome.preset = state.presetName;
    outcome.values = state.values;
    outcome.presets = UserPresets::List();
  }

  // The session refers to the instance and the instance comes from the module, so they go in the
  // reverse of the order they were made.
  void Close() {
    session.reset();
    instance.reset();
    module.reset();
  }

  void RunHeadless(const Gesture& gesture, Outcome& outcome) {
    TemporaryHome home;
    // The home must exist before Load, which saves the "Warm" preset into it. A fresh one per run
    // keeps a preset saved by one gesture out of the next.
    kw::HeadlessScreen screen;
    Load(screen);
    std::string error;
    session = EditorSession::Open(*module, *instance, screen, error);
    ASSERT_TRUE(session) << error;
    // Drops whatever opening the editor recorded, so that only the gesture's events are compared.
    instance->Automation().ClearEvents();
    gesture.headless(screen, session->View());
    // As korvel-host's screenshot mode lets the host loop run.
    for (int round = 0; round < 2; ++round) {
      instance->DeliverPending();
      session->Idle();
      screen.AdvanceClock(kSettleMs);
    }
    Collect(outcome);
    // The capture needs the view, so it is taken while the session is still open.
    outcome.picture = screen.CaptureWindow(session->View());
    Close();
  }

  // The host's loop runs here while `gesture.real` sends input from a thread of its own.
  void RunReal(const Gesture& gesture, Outcome& outcome) {
    // As in the headless run, a home of its own comes first, so both runs begin with the same
    // preset list.
    TemporaryHome home;
    std::string error;
    std::unique_ptr<kw::X11Screen> screen = kw::X11Screen::Open(XvfbServer::Shared().Name(), error);
    ASSERT_TRUE(screen) << error;
    Load(*screen);
    const auto makeFrame = [&screen](int width, int height) {
      return HostFrame::Create(*screen, "Korvel", width, height);
    };
    session = EditorSession::Open(*module, *instance, *screen, makeFrame, error);
    ASSERT_TRUE(session) << error;
    // Pumps X events, pending host work and the editor's idle call until the time is up. The
    // condition is tested last, so loop(0) still makes one full pass.
    const auto loop = [&](int milliseconds) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      do {
        screen->WaitAndDispatch(5);
        instance->DeliverPending();
        session->Idle();
      } while (std::chrono::steady_clock::now() < end);
    };
    // Lets the window appear and settle before its position is read and the opening events are
    // dropped.
    loop(kSettleMs);
    instance->Automation().ClearEvents();
    // XTEST input is placed in screen coordinates while the gestures use editor coordinates; this
    // origin joins the two.
    const kw::PointI origin = screen->ClientToScreen(session->View(), {0, 0});
    std::atomic<bool> done{false};
    std::thread driver([&] {
      // The driver opens its own connection instead of sharing the one that the main thread is
      // dispatching on.
      XTestInput input(XvfbServer::Shared().Name());
      if (input.Connected()) gesture.real(input, origin);
      done = true;
    });
    // Keep dispatching until the driver has finished, and join only then. Joining first would stop
    // the loop, and a gesture that waits for a popup or a dialog would wait for a window nobody is
    // serving.
    while (!done)
      loop(0);
    driver.join();
    // Input sent last may still be queued when the driver ends, and redraws follow it, so the loop
    // runs on before anything is collected.
    loop(kSettleMs);
    Collect(outcome);
    XTestInput reader(XvfbServer::Shared().Name());
    // Reads the pixels back from the X server over another connection, so the picture is what the
    // display holds and not the editor's own buffer.
    outcome.picture = reader.Capture(static_cast<unsigned long>(session->View()));
    // `screen` is local to this function, so the session on it has to be closed before the return
    // destroys it.
    Close();
    EXPECT_EQ(screen->OwnWindowCount(), 0) << "the editor's windows outlived it";
  }

  std::unique_ptr<PluginModule> module;
  std::unique_ptr<PluginInstance> instance;
  std::unique_ptr<EditorSession> session;
};

TEST_F(X11Editor, GesturesReachTheHostAsOnTheHeadlessScreenAndLookTheSame) {
  using kw::PointI;
  // Moves an editor position to the screen, for example {696, 68} with the origin at {10, 20}
  // becomes {706, 88}.
  const auto at = [](PointI origin, PointI p) { return PointI{origin.x + p.x, origin.y + p.y}; };
  const Gesture gestures[] = {
      {"knob drag",
       [](kw::HeadlessScreen& s, kw::WindowHandle v) {
         s.Drag(v, kSoftTranKnob, 0, -40, kDragSteps);
       },
       [&](XTestInput& in, PointI o) {
         const PointI p = at(o, kSoftTranKnob);
         in.Drag(p.x, p.y, 0, -40, kDragSteps);
       }},
      {"wheel, three notches up and one down",
       [](kw::HeadlessScreen& s, kw::WindowHandle v) {
         // One notch is a delta of 120, so these four match the real wheel's 3 and -1, a net of
         // two notches up.
         for (int delta : {120, 120, 120, -120})
           s.Wheel(v, kSoftTranKnob, delta);
       },
       [&](XTestInput& in, PointI o) {
         const PointI p = at(o, kSoftTranKnob);
         in.Wheel(p.x, p.y, 3);
         in.Wheel(p.x, p.y, -1);
       }},
      {"lamp click", [](kw::HeadlessScreen& s, kw::WindowHandle v) { s.Click(v, kLowShelfLamp); },
       [&](XTestInput& in, PointI o) {
         const PointI p = at(o, kLowShelfLamp);
         in.Click(p.x, p.y);
       }},
      {"typed value in the entry box",
       [](kw::HeadlessScreen& s, kw::WindowHandle v) {
         // The right button opens the entry box; on the X side it is button 3.
         s.Click(v, kSoftTranKnob, kw::MouseButton::Right);
         s.TypeText("0.5");
         s.PressKey(kw::Key::Enter);
       },
       [&](XTestInput& in, PointI o) {
         const PointI p = at(o, kSoftTranKnob);
         in.Click(p.x, p.y, 3);
         // The box opens in the main thread's loop, so the typing waits a moment for it to be
         // there.
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         in.Type("0.5");
         in.Key("Return");
       }},
      {"preset from the popup menu",
       [](kw::HeadlessScreen& s, kw::WindowHandle v) {
         // The choice is scripted before the click, since the click is what opens the menu. Index
         // 1 is the second row.
         s.ScriptMenuChoice({1});
         s.Click(v, kPresetName);
       },
       [&](XTestInput& in, PointI o) {
         const PointI p = at(o, kPresetName);
         in.Click(p.x, p.y);
         const auto menu = in.WaitForPopup();
         // Without a menu the gesture just ends, and the comparison of values and preset then
         // reports the difference.
         if (!menu) return;
         const int row = kw::X11PopupMenu::kRowHeight;
         // Border plus one and a half rows is the middle of the second row, the same entry as
         // index 1 on the headless screen.
         in.Click(menu->x + 40, menu->y + kw::X11PopupMenu::kBorder + row + row / 2);
       }},
      {"save-as dialog",
       [](kw::HeadlessScreen& s, kw::WindowHandle v) {
         // The name is supplied before the click that asks for it; the X side types the same name
         // into the dialog.
         s.ScriptFileName("Bright");
         s.Click(v, kSaveButton);
       },
       [&](XTestInput& in, PointI o) {
         const PointI p = at(o, kSaveButton);
         in.Click(p.x, p.y);
         // Typing starts only once the dialog's title has been seen, as earlier keys would go
         // elsewhere.
         if (!in.WaitForTitle("Save As")) return;
         in.Type("Bright");
         in.Key("Return");
       }},
      {"corner resizer",
       [](kw::HeadlessScreen& s, kw::WindowHandle v) { s.Drag(v, kResizeGrip, 74, 0, 2); },
       [&](XTestInput& in, PointI o) {
         const PointI p = at(o, kResizeGrip);
         in.Drag(p.x, p.y, 74, 0, 2);
       }},
  };
  // The baseline for the check that a gesture does something at all. Its `real` is null because
  // only the headless run is made.
  Outcome untouched;
  RunHeadless({"nothing", [](kw::HeadlessScreen&, kw::WindowHandle) {}, nullptr}, untouched);
  for (const Gesture& gesture : gestures) {
    SCOPED_TRACE(gesture.what);
    Outcome expected, seen;
    // The headless run comes first, as its result is the expectation and is checked for having any
    // effect before the two are compared.
    RunHeadless(gesture, expected);
    RunReal(gesture, seen);
    // A preset chosen in the editor changes the values without a word to the host, so the
    // values and the preset lists count too.
    ASSERT_FALSE(expected.events.empty() && expected.sizeRequests.empty() &&
                 expected.values == untouched.values && expected.presets == untouched.presets &&
                 expected.preset == untouched.preset)
        << "the gesture did nothing on the headless screen";
    std::string why;
    EXPECT_TRUE(SameEvents(seen.events, expected.events, why)) << why;
    // Every gesture is bracketed: touches and releases pair up per parameter.
    int open = 0;
    // One counter serves the whole list: a touch adds 1, a release takes 1 away and value changes
    // add 0. Touch, value, value, release gives 0.
    for (const Event& e : seen.events)
      open += e.kind == Event::Kind::Touch ? 1 : e.kind == Event::Kind::Release ? -1 : 0;
    EXPECT_EQ(open, 0);
    EXPECT_EQ(seen.values, expected.values);
    EXPECT_EQ(seen.preset, expected.preset);
    EXPECT_EQ(seen.presets, expected.presets);
    // The sizes must agree before the loop, which indexes both lists by the length of one.
    ASSERT_EQ(seen.sizeRequests.size(), expected.sizeRequests.size());
    for (std::size_t i = 0; i < seen.sizeRequests.size(); ++i) {
      EXPECT_EQ(seen.sizeRequests[i].horz, expected.sizeRequests[i].horz);
      EXPECT_EQ(seen.sizeRequests[i].vert, expected.sizeRequests[i].vert);
    }
    ASSERT_NE(seen.picture, nullptr);
    ASSERT_NE(expected.picture, nullptr);
    // No differing pixel is tolerated, so both screens must draw the same state identically.
    EXPECT_EQ(DifferentPixels(seen.picture, expected.picture), 0);
  }
}

TEST_F(X11Editor, OpeningAndClosingAHundredTimesLeavesNoWindowOrGrab) {
  TemporaryHome home;
  std::string error;
  std::unique_ptr<kw::X11Screen> screen = kw::X11Screen::Open(XvfbServer::Shared().Name(), error);
  ASSERT_TRUE(screen) << error;
  Load(*screen);
  // A separate client of the same server, so it sees the windows and grabs that really exist
  // there, whatever the editor's own screen object has recorded.
  XTestInput observer(XvfbServer::Shared().Name());
  Display* d = observer.Display();
  // Counts the direct children of the root window. Xlib allocates the child list, so it is freed
  // here, and the count stays valid without it.
  const auto topLevels = [d] {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    if (children) XFree(children);
    return count;
  };
  // Taken after Load but before the first editor opens, so windows that were there already do not
  // count as leftovers.
  const unsigned before = topLevels();
  const auto makeFrame = [&screen](int width, int height) {
    return HostFrame::Create(*screen, "Korvel", width, height);
  };
  for (int round = 0; round < 100; ++round) {
    session = EditorSession::Open(*module, *instance, *screen, makeFrame, error);
    ASSERT_TRUE(session) << error;
    screen->Dispatch();
    // Closed in the middle of a drag: the grab must go with the window.
    if (round % 10 == 0) {
      // Happens in rounds 0, 10, 20 and so on to 90, ten times in all; the other rounds close an
      // editor that holds no capture.
      screen->SetCapture(session->View());
      screen->Dispatch();
    }
    session.reset();
    screen->Dispatch();
    // Checked in every round, so a leftover window is reported with the first round that left it.
    ASSERT_EQ(screen->OwnWindowCount(), 0) << round;
  }
  XSync(d, False);
  EXPECT_EQ(topLevels(), before);
  // X refuses a pointer grab with another status while a different client holds one, so
  // GrabSuccess shows that no editor's grab has survived.
  EXPECT_EQ(XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                         GrabModeAsync, 0, 0, CurrentTime),
            GrabSuccess);
  // Gives the pointer back, since the server is shared and a grab kept here would take input away
  // from other clients.
  XUngrabPointer(d, CurrentTime);
  // Runs before `screen` leaves scope, because the instance and module were loaded on it.
  Close();
}

// ---- korvel-host editor --window ----

struct HostRun {
  // The child's process id, which Wait needs. The paths name the files that receive its output.
  pid_t pid = -1;
  fs::path out, err;
};

// Reads the whole file; one that cannot be opened gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the host program as a child process, with its output sent to files in `work`, and judges
// it by exit status and printed text. Call Wait before reading the final output, since the child
// may still be writing until then.
class HostWindow : public ::testing::Test {
protected:
  // Starts korvel-host with `display` as DISPLAY (nullptr: unset) and a home of the test's own.
  HostRun Start(const std::vector<std::string>& args, const char* display) {
    HostRun run{-1, work.Path() / "stdout", work.Path() / "stderr"};
    std::vector<std::string> argv{KORVEL_HOST_PATH, "--module", KORVEL_MODULE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // The environment list holds pointers into these strings, so they are named variables that
    // live until execve.
    const std::string homeVariable = "HOME=" + home.Path().string();
    const std::string displayVariable = display ? std::string("DISPLAY=") + display : "";
    run.pid = fork();
    if (run.pid == 0) {
      // Both files are truncated at every start. When a test starts several runs, read a run's
      // output before the next one begins.
      dup2(open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      std::vector<char*> list;
      for (std::string& a : argv)
        list.push_back(a.data());
      list.push_back(nullptr);
      // The child gets this list and nothing from the test's own environment. With a null
      // `display` there is no DISPLAY at all, even if the test itself runs with one.
      std::vector<char*> environment{const_cast<char*>(homeVariable.c_str())};
      if (display) environment.push_back(const_cast<char*>(displayVariable.c_str()));
      environment.push_back(nullptr);
      execve(list[0], list.data(), environment.data());
      // Reached only when execve fails. _exit leaves without running the test program's exit
      // handlers or flushing its buffers a second time; 127 then shows up as the exit status.
      _exit(127);
    }
    return run;
  }

  // The exit status, or -1 when the program was still running after `timeoutMs` (then killed).
  static int Wait(const HostRun& run, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      // WNOHANG returns at once while the child runs, so the deadline can be checked every 10 ms.
      // A child ended by a signal also gives -1, so an expected status of 0 rules that out too.
      if (waitpid(run.pid, &status, WNOHANG) == run.pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(run.pid, SIGKILL);
    // Collects the killed child so that it does not stay behind as a zombie.
    waitpid(run.pid, &status, 0);
    return -1;
  }

  TemporaryHome home;
  korvel::test::TempDirectory work;
};

TEST_F(HostWindow, TheWindowIsTitledAndItsCloseButtonPrintsTheFinalValues) {
  XvfbServer& server = XvfbServer::Shared();
  if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
  XTestInput input(server.Name());
  ASSERT_TRUE(input.Connected());
  // Drive is set on the command line and Soft Tran by a drag, so the printed values must reflect
  // both ways of changing a parameter.
  const HostRun run = Start({"editor", "--window", "--set", "Drive=5"}, server.Name().c_str());
  const auto window = input.WaitForTitle("Korvel", 10000);
  ASSERT_TRUE(window.has_value()) << Slurp(run.err);
  EXPECT_EQ(window->width, 740);
  EXPECT_EQ(window->height, 190);
  input.Drag(window->x + kSoftTranKnob.x, window->y + kSoftTranKnob.y, 0, -40, kDragSteps);
  // Gives the host time to handle the drag before the close request is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // What a window manager sends for its close button.
  Display* d = input.Display();
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window->window;
  close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // Format 32 means that the data is read as longs, which is why `l` is filled in.
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // here the host program.
  XSendEvent(d, window->window, False, NoEventMask, &close);
  XSync(d, False);
  ASSERT_EQ(Wait(run), 0) << Slurp(run.err);
  const std::string out = Slurp(run.out);
  EXPECT_NE(out.find("editor 740x190 at 96 dpi: window closed"), std::string::npos) << out;
  EXPECT_NE(out.find("preset: Default"), std::string::npos) << out;
  EXPECT_NE(out.find("Drive                5.0 dB"), std::string::npos) << out;
  EXPECT_NE(out.find("Soft Tran"), std::string::npos) << out;
  // Soft Tran must be listed with something other than 0.0, which shows that the drag reached the
  // plug-in.
  EXPECT_EQ(out.find("Soft Tran            0.0\n"), std::string::npos) << out;
  EXPECT_TRUE(input.WaitUntilNoPopup());
}

TEST_F(HostWindow, StopSignalsPrintTheFinalValuesToo) {
  XvfbServer& server = XvfbServer::Shared();
  if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
  XTestInput input(server.Name());
  // The menu case matters because the signal then has to end the menu's nested loop as well as the
  // main one.
  const struct {
    int signal;
    bool menuOpen; // the signal comes while the preset menu runs its own loop
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
  for (const auto& [signal, menuOpen] : cases) {
    const HostRun run = Start({"editor", "--window", "--set", "Output=-3"}, server.Name().c_str());
    const auto window = input.WaitForTitle("Korvel", 10000);
    ASSERT_TRUE(window) << Slurp(run.err);
    if (menuOpen) {
      input.Click(window->x + kPresetName.x, window->y + kPresetName.y);
      // Waits until the menu is really up, or the signal could arrive before the nested loop has
      // started.
      ASSERT_TRUE(input.WaitForPopup());
    }
    kill(run.pid, signal);
    // A signal left to its default action would end the process and make Wait return -1, so 0
    // means the program caught it and exited by itself.
    ASSERT_EQ(Wait(run), 0) << Slurp(run.err);
    const std::string out = Slurp(run.out);
    EXPECT_NE(out.find("stopped by a signal"), std::string::npos) << out;
    EXPECT_NE(out.find("Output               -3.0 dB"), std::string::npos) << out;
  }
}

TEST_F(HostWindow, WithoutADisplayItFailsWithAClearMessage) {
  const struct {
    const char* display;
    const char* message;
  } cases[] = {{nullptr, "DISPLAY is not set"}, {":4711", "cannot open the X display \":4711\""}};
  for (const auto& c : cases) {
    const HostRun run = Start({"editor", "--window"}, c.display);
    EXPECT_EQ(Wait(run), 1) << (c.display ? c.display : "unset");
    EXPECT_NE(Slurp(run.err).find(c.message), std::string::npos) << Slurp(run.err);
  }
  // Combining --window with --click gives status 2 and not 1, although DISPLAY is unset here as
  // well, so the bad combination is reported ahead of the missing display.
  const HostRun mixed = Start({"editor", "--window", "--click", "1,1"}, nullptr);
  EXPECT_EQ(Wait(mixed), 2);
}

} // namespace
