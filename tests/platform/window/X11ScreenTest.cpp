// The X11 backend on a private Xvfb, driven by real input (XTEST) from a connection of the
// test's own.

#include "platform/window/X11Screen.h"

// gtest before Xlib, whose None and Bool macros clash with gtest's names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "XTestInput.h"
#include "XvfbServer.h"
#include "platform/window/X11PopupMenu.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#undef None

namespace korvel::window {
namespace {

using korvel::test::XTestInput;
using korvel::test::XvfbServer;

// Exercises X11Screen from both sides: one connection to the server sends input or acts as a
// foreign program, while the screen under test turns the events into messages, pixels and dialog
// answers. Windows of the Recorder class carry a pointer to a Log in their user data, and
// RecordingProcedure writes what arrives there. Events are handled when the test thread pumps the
// screen, so a test sends input, pumps and then looks at the log. Menus and dialogs block that
// thread until they are answered, so WhileDriving sends their input from a second one. The logs
// must outlive the screen, and the server is shared by the tests, so each must leave it as it was.
struct Log {
  std::vector<MessageKind> kinds;
  // Filled together with kinds, so the same index in both describes one message.
  std::vector<PointI> positions;
  std::vector<int> wheelDeltas;
  int destroyed = 0;
  int timers = 0;
};

// Records a message in the window's Log, if it has one, and then hands it to the default
// procedure, so recording does not replace the normal handling.
std::intptr_t RecordingProcedure(WindowHandle window, Message& message) {
  WindowSystem* system = CurrentWindowSystem();
  // Make stores the pointer after CreateWindow has returned, so messages sent during creation are
  // not recorded. Windows made without a log rely on their user data reading as zero.
  if (auto* log = reinterpret_cast<Log*>(system->GetUserData(window))) {
    log->kinds.push_back(message.kind);
    log->positions.push_back(message.position);
    if (message.kind == MessageKind::Wheel) log->wheelDeltas.push_back(message.wheelDelta);
    if (message.kind == MessageKind::Destroy) log->destroyed++;
    if (message.kind == MessageKind::Timer) log->timers++;
    // Holding the capture from press to release is what lets the drag test see moves outside the
    // child window.
    if (message.kind == MessageKind::ButtonDown) system->SetCapture(window);
    if (message.kind == MessageKind::ButtonUp) system->ReleaseCapture();
  }
  return system->DefaultProcedure(window, message);
}

// Gives each test a freshly opened screen and a separate input connection on the shared server.
// Make, Pump and WhileDriving cover the three recurring jobs: creating a window, handling its
// events and answering a modal call.
class X11ScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    XvfbServer& server = XvfbServer::Shared();
    // Without a server the tests are skipped instead of failed. TearDown still runs then, with
    // both pointers empty.
    if (!server.Running()) GTEST_SKIP() << "no X server for the X11 tests: " << server.Reason();
    input = std::make_unique<XTestInput>(server.Name());
    ASSERT_TRUE(input->Connected()) << "XTEST is missing on " << server.Name();
    // The resource database lives on the shared server, so a value from an earlier test would
    // still be there. It has to be cleared before Reopen, and it is set through input, which
    // therefore comes first.
    SetResources(nullptr);
    Reopen();
  }

  void TearDown() override {
    screen.reset();
    input.reset();
  }

  void Reopen() {
    // The old screen closes before the new one opens, so two never exist at the same time.
    screen.reset();
    std::string error;
    screen = X11Screen::Open(XvfbServer::Shared().Name(), error);
    ASSERT_TRUE(screen) << error;
    // Classes belong to a screen and have to be registered again after each opening. Without the
    // DoubleClicks style the pointer test would get no double click. The EDIT class used further
    // down is not registered here; the screen brings it along.
    ASSERT_TRUE(screen->RegisterClass({"Recorder", &RecordingProcedure, ClassStyle::DoubleClicks}));
  }

  // The screen's resource database, as a desktop sets it (nullptr: none).
  void SetResources(const char* text) { input->SetResources(text); }

  // The bounds are left, top, right and bottom, not a size: {20, 10, 220, 110} is 200 by 100
  // pixels. With a parent they count from the parent's client area, and the window becomes a
  // child. The settling time lets the server's first events arrive before the test goes on; 0
  // skips it.
  WindowHandle Make(RectI bounds, Log* log, WindowHandle parent = WindowHandle::None,
                    const char* cls = "Recorder", int settleMs = 50) {
    WindowCreation creation;
    creation.className = cls;
    creation.title = "Test frame";
    creation.style = WindowStyle::Visible | (parent != WindowHandle::None ? WindowStyle::Child : 0);
    creation.parent = parent;
    creation.bounds = bounds;
    const WindowHandle window = screen->CreateWindow(creation);
    if (log) screen->SetUserData(window, reinterpret_cast<std::intptr_t>(log));
    Pump(settleMs);
    return window;
  }

  // Runs the screen's events for a while, as a host's idle calls would.
  void Pump(int milliseconds) {
    // Runs for the full time instead of stopping at an empty queue, because input sent over the
    // other connection may reach this one a little later.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
      screen->WaitAndDispatch(5);
  }

  // `drive` sends input from a thread of its own while `run` (a modal piece) runs here.
  template <typename Result>
  Result WhileDriving(const std::function<void(XTestInput&)>& drive,
                      const std::function<Result()>& run) {
    // The driver opens its own connection, so the fixture's stays with the test thread. The input
    // sent has to end the modal call, since run does not return before that and the join comes
    // after it.
    std::thread driver([&drive] {
      XTestInput own(XvfbServer::Shared().Name());
      drive(own);
    });
    Result result = run();
    driver.join();
    return result;
  }

  // The windows' logs outlive the screen, whose windows write to them until it closes.
  std::deque<Log> logs;
  std::unique_ptr<XTestInput> input;
  std::unique_ptr<X11Screen> screen;
};

// A fraction is rounded (120.4 gives 120). A value that is no number, or one as far out as 5000,
// counts as missing and gives 96.
TEST_F(X11ScreenTest, DensityComesFromXftDpiInTheResourceDatabase) {
  const struct {
    const char* resources;
    int dpi;
  } cases[] = {
      {nullptr, 96},
      {"Xft.dpi:\t144\n", 144},
      {"Xft.antialias:\t1\nXft.dpi:\t120.4\n", 120},
      {"Xft.dpi:\tlarge\n", 96},
      {"Xft.dpi:\t5000\n", 96},
  };
  for (const auto& c : cases) {
    SetResources(c.resources);
    // Xlib fetches the resource string when a connection opens, so a changed value needs a new
    // screen.
    Reopen();
    EXPECT_EQ(screen->GetScreenDpi().x, c.dpi) << (c.resources ? c.resources : "none");
    EXPECT_EQ(screen->GetScreenDpi().y, c.dpi);
  }
  SetResources(nullptr);
}

TEST_F(X11ScreenTest, PointerInputArrivesAsMessagesInClientCoordinates) {
  // Later on `log = {}` empties this object in place, so the address stored in the window stays
  // valid.
  Log& log = logs.emplace_back();
  const WindowHandle frame = Make({100, 50, 400, 250}, nullptr);
  // The child's corner lies at (100 + 20, 50 + 10) = (120, 60) on the screen. The positions
  // expected below are screen positions minus this corner.
  const WindowHandle child = Make({20, 10, 220, 110}, &log, frame);
  ASSERT_NE(child, WindowHandle::None);

  input->Click(125, 65); // (5, 5) in the child
  Pump(50);
  ASSERT_GE(log.kinds.size(), 2u);
  const auto down = std::find(log.kinds.begin(), log.kinds.end(), MessageKind::ButtonDown);
  ASSERT_NE(down, log.kinds.end());
  EXPECT_EQ(log.positions[static_cast<std::size_t>(down - log.kinds.begin())], (PointI{5, 5}));
  EXPECT_EQ(log.kinds.back(), MessageKind::ButtonUp);

  // A second press soon after is a double click for a class that asks for them.
  log = {};
  input->Click(130, 70);
  input->Click(130, 70);
  Pump(50);
  // Exactly one: with the press at (125, 65) shortly before there are three presses in a quick
  // series, and they must not give two double clicks.
  EXPECT_EQ(std::count(log.kinds.begin(), log.kinds.end(), MessageKind::DoubleClick), 1);

  // The wheel: one message per notch, positive away from the user, screen coordinates.
  log = {};
  input->Wheel(150, 80, 2);
  input->Wheel(150, 80, -1);
  Pump(50);
  // A notch counts 120, so two up and one down give three messages, not one with the sum.
  EXPECT_EQ(log.wheelDeltas, (std::vector<int>{120, 120, -120}));
  ASSERT_FALSE(log.positions.empty());

  // While the button is held the window keeps the pointer, outside it too.
  log = {};
  // The drag starts at (10, 10) in the child and ends at (70, 30) on the screen, which is (-50,
  // -30) in the child. The negative values prove that the moves kept coming from outside.
  input->Drag(130, 70, -60, -40, 4);
  Pump(50);
  ASSERT_FALSE(log.positions.empty());
  const auto lastMove = std::find(log.kinds.rbegin(), log.kinds.rend(), MessageKind::MouseMove);
  ASSERT_NE(lastMove, log.kinds.rend());
  // lastMove counts from the back, so it is turned into a forward index to find the position that
  // belongs to it.
  EXPECT_EQ(
      log.positions[log.kinds.size() - 1 - static_cast<std::size_t>(lastMove - log.kinds.rbegin())],
      (PointI{-50, -30}));
  // The recording procedure released the capture on ButtonUp; one left behind would keep the
  // pointer from other windows.
  EXPECT_EQ(screen->GetCapture(), WindowHandle::None);
  EXPECT_EQ(screen->ClientToScreen(child, {0, 0}), (PointI{120, 60}));
  EXPECT_EQ(screen->GetWindowRect(child), (RectI{120, 60, 320, 160}));
}

TEST_F(X11ScreenTest, TimersFireOnDispatchAndPaintedPixelsReachTheWindow) {
  Log& log = logs.emplace_back();
  const WindowHandle frame = Make({0, 0, 64, 48}, &log);
  ASSERT_TRUE(screen->SetTimer(frame, 7, 400));
  // The lower limit lies far below 400 so that a slow machine does not fail the test.
  EXPECT_GT(screen->MillisecondsToNextTimer(), 200);
  EXPECT_LE(screen->MillisecondsToNextTimer(), 400);
  screen->Dispatch();
  EXPECT_EQ(log.timers, 0); // not due yet
  // Set again, it restarts with the new period; a host whose idle call comes late then gets one
  // tick, not the five it missed.
  ASSERT_TRUE(screen->SetTimer(frame, 7, 10));
  // 55 ms cover five periods of 10 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(55));
  screen->Dispatch();
  EXPECT_EQ(log.timers, 1);
  // The next tick is counted from the late dispatch, so no backlog is worked off afterwards.
  EXPECT_LE(screen->MillisecondsToNextTimer(), 10);
  EXPECT_TRUE(screen->KillTimer(frame, 7));
  // -1 means that no timer is running, which a host must be able to tell from 0, due now.
  EXPECT_EQ(screen->MillisecondsToNextTimer(), -1);

  PaintSession session = screen->BeginPaint(frame);
  ASSERT_NE(session.surface, nullptr);
  cairo_t* cr = cairo_create(session.surface);
  cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 1.0);
  cairo_rectangle(cr, 10, 10, 20, 5);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Names the whole window as the area to show, so the check does not depend on what was still
  // waiting to be painted.
  session.update = {0, 0, 64, 48};
  screen->EndPaint(frame, session);
  Pump(20);
  cairo_surface_t* pixels = input->Capture(static_cast<unsigned long>(frame));
  ASSERT_NE(pixels, nullptr);
  // The stride comes in bytes and is divided by four, because the pixels are read as 32-bit
  // values.
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(pixels));
  const int stride = cairo_image_surface_get_stride(pixels) / 4;
  EXPECT_EQ(data[0], 0xFF0000u);
  // The rectangle covers x 10 to 29 and y 10 to 14. The pixel at (15, 12) lies inside it; the one
  // at (15, 20) lies below and keeps the red ground.
  EXPECT_EQ(data[12 * stride + 15], 0x0000FFu);
  EXPECT_EQ(data[20 * stride + 15], 0xFF0000u);
  cairo_surface_destroy(pixels);
}

TEST_F(X11ScreenTest, AParentDestroyedFirstTakesOurWindowsWithoutACrash) {
  Display* d = input->Display();
  // This window belongs to the input connection, so to the screen it is a foreign one, as a host's
  // window is for a plug-in.
  const Window parent =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, 0, 0x808080);
  XMapWindow(d, parent);
  // Requests on two connections have no fixed order. Waiting for the server here makes sure the
  // window exists before the screen asks for it.
  XSync(d, False);
  Log& editorLog = logs.emplace_back();
  // A deque does not move its elements when it grows at the end, so editorLog and the pointers to
  // it stay valid.
  Log& boxLog = logs.emplace_back();
  const auto host = static_cast<WindowHandle>(parent);
  ASSERT_TRUE(screen->IsWindow(host));
  const WindowHandle editor = Make({0, 0, 200, 100}, &editorLog, host);
  const WindowHandle box = Make({10, 10, 110, 30}, &boxLog, editor);
  ASSERT_NE(box, WindowHandle::None);
  // The timer and the focus are set so that the checks at the end can show that both go away with
  // their windows.
  screen->SetTimer(editor, 1, 5);
  screen->SetFocus(box);

  // The server destroys the editor and the box along with the parent, without the screen having
  // asked for it.
  XDestroyWindow(d, parent);
  XSync(d, False);
  // Requests for the gone windows before the screen hears of it are X errors, which must not end
  // the process.
  screen->SetWindowBounds(editor, {0, 0, 250, 120}, BoundsFlags::KeepPosition);
  screen->Invalidate(editor, nullptr, false);
  screen->SetFocus(editor);
  Pump(60);
  EXPECT_FALSE(screen->IsWindow(editor));
  EXPECT_FALSE(screen->IsWindow(box));
  EXPECT_FALSE(screen->IsWindow(host));
  // Exactly once each: a second Destroy would make a window procedure release its data twice.
  EXPECT_EQ(editorLog.destroyed, 1);
  EXPECT_EQ(boxLog.destroyed, 1);
  EXPECT_EQ(screen->OwnWindowCount(), 0);
  EXPECT_EQ(screen->GetFocus(), WindowHandle::None);
  EXPECT_EQ(screen->MillisecondsToNextTimer(), -1);
}

TEST_F(X11ScreenTest, ClosingTheScreenDestroysOurWindowsInsideSomeoneElses) {
  const unsigned long host = input->CreateWindow(0, 0, 300, 200);
  Log& log = logs.emplace_back();
  const WindowHandle editor = Make({0, 0, 200, 100}, &log, static_cast<WindowHandle>(host));
  ASSERT_NE(editor, WindowHandle::None);
  // The window is still open here. Its Destroy message must arrive during the closing, while its
  // log still exists.
  screen.reset();
  EXPECT_EQ(log.destroyed, 1);
  // The window is looked up by its size of 200 by 100, and 0 means that none was found.
  EXPECT_EQ(input->FindBySize(host, 200, 100), 0u);
  input->DestroyWindow(host);
}

TEST_F(X11ScreenTest, OpeningAndClosingAHundredTimesLeavesNothingBehind) {
  Display* d = input->Display();
  const auto rootChildren = [d] {
    // Counts the top-level windows on the server, popups included. The list of children is
    // allocated by Xlib and has to be freed, but may be null when there are none.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    if (children) XFree(children);
    return count;
  };
  // Counted with the screen already open, so windows it keeps for itself do not look like
  // leftovers.
  const unsigned before = rootChildren();
  for (int round = 0; round < 100; ++round) {
    // No settling time: 50 ms for each of 200 windows would add ten seconds.
    const WindowHandle frame = Make({0, 0, 200, 120}, nullptr, WindowHandle::None, "Recorder", 0);
    const WindowHandle box = Make({10, 10, 110, 30}, nullptr, frame, "EDIT", 0);
    screen->SetTimer(frame, 2, 25);
    screen->SetFocus(box);
    // Timer, focus and capture are deliberately still active when the frame is destroyed, so
    // destroying it has to clean them up.
    screen->SetCapture(frame);
    screen->ShowCursor(false);
    screen->ShowCursor(true);
    // The box is not destroyed separately; it goes with its frame.
    ASSERT_TRUE(screen->DestroyWindow(frame)) << round;
  }
  Pump(20);
  EXPECT_EQ(screen->OwnWindowCount(), 0);
  EXPECT_EQ(rootChildren(), before);
  EXPECT_EQ(screen->GetCapture(), WindowHandle::None);
  // No grab is left: another client can take the pointer.
  EXPECT_EQ(XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                         GrabModeAsync, 0, 0, CurrentTime),
            GrabSuccess);
  // The grab just taken would block the pointer for later tests on the same server.
  XUngrabPointer(d, CurrentTime);
  XSync(d, False);
}

TEST_F(X11ScreenTest, EditBoxTakesTypedTextKeysAndTheClipboard) {
  const WindowHandle frame = Make({0, 0, 300, 100}, nullptr);
  const WindowHandle first = Make({10, 10, 150, 30}, nullptr, frame, "EDIT");
  const WindowHandle second = Make({10, 50, 150, 70}, nullptr, frame, "EDIT");
  screen->SetText(first, "");
  screen->SetFocus(first);
  // Typed keys go to the window that has the X focus, so the focus change must have arrived before
  // the typing starts.
  Pump(30);
  // The six characters lose the x to BackSpace, and Left puts the caret at 4, before the 5. Shift
  // with Home then selects 0 to 4, so the "-" typed next replaces "Ab1." and leaves "-5".
  input->Type("Ab1.5x");
  input->Key("BackSpace");
  input->Key("Left");
  input->Key("Home", true); // select back to the start
  Pump(50);
  EXPECT_EQ(screen->GetText(first), "Ab1.5");
  EXPECT_EQ(screen->GetSelection(first), (std::pair{0, 4}));
  input->Type("-");
  input->Key("a", false, true); // Control-A selects all
  input->Key("c", false, true);
  Pump(50);
  EXPECT_EQ(screen->GetText(first), "-5");
  ASSERT_TRUE(screen->GetClipboardText().has_value());
  EXPECT_EQ(*screen->GetClipboardText(), "-5");

  screen->SetText(second, "x");
  screen->SetFocus(second);
  Pump(30);
  // The result "x-5" needs the caret to stand behind the x with nothing selected, after both the
  // text and the focus were set from the program.
  input->Key("v", false, true);
  Pump(50);
  EXPECT_EQ(screen->GetText(second), "x-5");
}

TEST_F(X11ScreenTest, PasteTakesTextAnotherProgramCopied) {
  // Another program owns the CLIPBOARD and answers one request for UTF-8 text.
  std::atomic<bool> owned{false};
  // Reading the clipboard blocks the test thread until the owner answers, so the owner needs its
  // own thread and its own connection.
  std::thread owner([&owned] {
    Display* d = XOpenDisplay(XvfbServer::Shared().Name().c_str());
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    // Set after XSync, when the server already knows the new owner; set earlier, the paste could
    // ask too soon.
    owned = true;
    // The deadline lets the thread end, and the join return, even if no request ever comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      XEvent event;
      if (!XCheckTypedEvent(d, SelectionRequest, &event)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const XSelectionRequestEvent& request = event.xselectionrequest;
      const char text[] = "Grüße";
      // The text has to be in the requestor's property before the notification goes out, since the
      // requestor reads it on that event. The length leaves out the closing zero, which gives 7
      // bytes for five letters in UTF-8.
      XChangeProperty(d, request.requestor, request.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text),
                      static_cast<int>(sizeof text - 1));
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = request.requestor;
      reply.selection = request.selection;
      reply.target = request.target;
      // Naming the property tells the requestor that the conversion worked; an empty one would
      // mean a refusal.
      reply.property = request.property;
      reply.time = request.time;
      XSendEvent(d, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XSync(d, False);
      // The first request is answered with the text whatever its target, and there is no second
      // answer. A screen that first asked for the list of targets would not get through this test.
      break;
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  });
  while (!owned)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::optional<std::string> pasted = screen->GetClipboardText();
  owner.join();
  ASSERT_TRUE(pasted.has_value());
  EXPECT_EQ(*pasted, "Grüße");
}

// Holds one of each kind of entry: plain, ticked, separator, greyed and with a submenu. The popup
// test finds its rows by counting, with the separator apart: "Second" has one row above it,
// "Greyed" two rows and the separator, "More" three and the separator. Changing the order moves
// those clicks.
NativeMenu TestMenu() {
  NativeMenu menu;
  menu.entries = {
      {"First", 10, 0, false, {}},
      {"Second", 11, MenuFlags::Checked, false, {}},
      {"", 12, MenuFlags::Separator, false, {}},
      {"Greyed", 13, MenuFlags::Greyed, false, {}},
      {"More", 14, 0, true, {{"Inner one", 20, 0, false, {}}, {"Inner two", 21, 0, false, {}}}},
  };
  return menu;
}

TEST_F(X11ScreenTest, PopupMenuAnswersTheMouseAndTheKeyboard) {
  const WindowHandle owner = Make({0, 0, 300, 200}, nullptr);
  // The owner keeps the keyboard focus, as an editor does while its menu is open.
  screen->SetFocus(owner);
  const NativeMenu menu = TestMenu();
  const int row = X11PopupMenu::kRowHeight;
  const int top = X11PopupMenu::kBorder;
  // The middle of the row at `index` (counting the separator) of a menu at `area`.
  const auto rowY = [&](const XTestInput::Area& area, int rowsAbove, int separatorsAbove) {
    // A separator has a different height from a row, so the two are counted separately. For
    // rowY(a, 1, 0) the result lies one and a half rows below the border, in the middle of
    // "Second".
    return area.y + top + rowsAbove * row + separatorsAbove * X11PopupMenu::kSeparatorHeight +
           row / 2;
  };
  const struct {
    const char* what;
    std::function<void(XTestInput&, const XTestInput::Area&)> act;
    std::optional<int> chosen;
  } cases[] = {
      {"click on the second entry",
       [&](XTestInput& in, const XTestInput::Area& a) { in.Click(a.x + 40, rowY(a, 1, 0)); }, 11},
      {"click on a greyed entry, then outside",
       [&](XTestInput& in, const XTestInput::Area& a) {
         // The greyed entry must not answer with its id 13. The click outside then ends the menu
         // without a choice.
         in.Click(a.x + 40, rowY(a, 2, 1));
         in.Click(a.x + a.width + 200, a.y + 300);
       },
       std::nullopt},
      {"submenu by hovering, entry by click",
       [&](XTestInput& in, const XTestInput::Area& a) {
         // Two moves one pixel apart give the menu motion within the row. The click that follows
         // lies one row below "More", which is the submenu's second row, "Inner two" with id 21.
         in.MoveTo(a.x + 40, rowY(a, 3, 1));
         in.MoveTo(a.x + 41, rowY(a, 3, 1));
         // The submenu opens at the right edge, its first row level with "More".
         in.Click(a.x + a.width + 30, rowY(a, 4, 1));
       },
       21},
      {"keyboard: down twice, enter",
       [](XTestInput& in, const XTestInput::Area&) {
         // Nothing is selected at first: one Down reaches "First", the next "Second".
         in.Key("Down");
         in.Key("Down");
         in.Key("Return");
       },
       11},
      {"keyboard: into the submenu",
       [](XTestInput& in, const XTestInput::Area&) {
         // Up in a fresh menu wraps round to the last entry, "More". Right opens its submenu with
         // the first entry selected, so Return gives 20.
         in.Key("Up");
         in.Key("Right");
         in.Key("Return");
       },
       20},
      {"escape", [](XTestInput& in, const XTestInput::Area&) { in.Key("Escape"); }, std::nullopt},
  };
  for (const auto& c : cases) {
    bool appeared = false;
    const std::optional<int> chosen = WhileDriving<std::optional<int>>(
        [&](XTestInput& in) {
          const auto area = in.WaitForPopup();
          // Kept in a variable and checked after the driver has been joined, so a menu that never
          // showed is reported apart from a wrong choice.
          appeared = area.has_value();
          if (area) c.act(in, *area);
        },
        [&] {
          return screen->TrackPopupMenu(menu, {50, 40}, owner);
        });
    EXPECT_TRUE(appeared) << c.what;
    EXPECT_EQ(chosen, c.chosen) << c.what;
    Pump(20);
    // The call has returned, but the other connection may see the window go a moment later, hence
    // the wait.
    EXPECT_TRUE(input->WaitUntilNoPopup(1000)) << c.what;
  }
}

// Five thousand entries are far taller than the screen, and than the 32,767 pixels an X window
// can have: the menu takes the screen's height, shows its rows, and scrolls with the wheel, with
// its arrows and with the keyboard. It opens with its ticked entry in view.
TEST_F(X11ScreenTest, PopupMenuTallerThanTheScreenScrolls) {
  const WindowHandle owner = Make({0, 0, 300, 200}, nullptr);
  screen->SetFocus(owner);
  constexpr int kEntries = 5000;
  NativeMenu menu;
  // The command id equals the index, so a chosen id tells directly which row was hit.
  for (int i = 0; i < kEntries; ++i)
    menu.entries.push_back({"Preset " + std::to_string(i), i, 0, false, {}});
  const int row = X11PopupMenu::kRowHeight;
  const int viewTop = X11PopupMenu::kScrollArrowHeight;
  // The middle of the k-th row in view, counted from the top of a view scrolled to a row's top.
  const auto inView = [&](const XTestInput::Area& a, int k) {
    return a.y + viewTop + k * row + row / 2 + X11PopupMenu::kBorder;
  };
  const int screenHeight = XvfbServer::Shared().Height();
  const struct {
    const char* what;
    int ticked; // -1: none
    std::function<void(XTestInput&, const XTestInput::Area&)> act;
    std::function<bool(std::optional<int>)> expected;
  } cases[] = {
      {"click the second row in view", -1,
       [&](XTestInput& in, const XTestInput::Area& a) { in.Click(a.x + 40, inView(a, 1)); },
       [](std::optional<int> c) { return c == 1; }},
      {"ten wheel notches down, then a click", -1,
       [&](XTestInput& in, const XTestInput::Area& a) {
         // Each notch moves the view by kWheelRows rows, so after ten the top row in view has the
         // index 10 * kWheelRows.
         in.Wheel(a.x + 40, a.y + a.height / 2, -10);
         in.Click(a.x + 40, inView(a, 0) - X11PopupMenu::kBorder);
       },
       [](std::optional<int> c) { return c == 10 * X11PopupMenu::kWheelRows; }},
      {"resting on the bottom arrow, then a click on the top row", -1,
       [&](XTestInput& in, const XTestInput::Area& a) {
         // The view scrolls as long as the pointer rests on the arrow. How far it gets in 400 ms
         // depends on the machine, so the check accepts a range.
         in.MoveTo(a.x + 40, a.y + a.height - viewTop / 2);
         std::this_thread::sleep_for(std::chrono::milliseconds(400));
         // The pointer leaves the arrow first, which stops the scrolling before the click.
         in.MoveTo(a.x + 40, inView(a, 0));
         in.Click(a.x + 40, inView(a, 0));
       },
       [](std::optional<int> c) { return c && *c > 1 && *c < kEntries; }},
      {"End and Enter reach the last entry", -1,
       [](XTestInput& in, const XTestInput::Area&) {
         in.Key("End");
         in.Key("Return");
       },
       [](std::optional<int> c) { return c == kEntries - 1; }},
      {"Page Down twice and Up", -1,
       [](XTestInput& in, const XTestInput::Area&) {
         // "Next" is X's name for the Page Down key. The length of a page depends on the screen's
         // height, so the result is held to a range, not to one entry.
         in.Key("Next");
         in.Key("Next");
         in.Key("Up");
         in.Key("Return");
       },
       [](std::optional<int> c) { return c && *c > 40 && *c < 80; }},
      {"the ticked entry opens in view", 2500,
       [&](XTestInput& in, const XTestInput::Area& a) { in.Click(a.x + 40, a.y + a.height / 2); },
       [](std::optional<int> c) { return c && *c >= 2498 && *c <= 2502; }},
  };
  for (const auto& c : cases) {
    // The entries are shared by the cases, so the flags are written anew each time and an earlier
    // tick does not stay. With -1 no id matches and nothing is ticked. The last case ticks 2500
    // and clicks at half the menu's height, so the ticked row has to open near the middle.
    for (MenuEntry& entry : menu.entries)
      entry.flags = entry.commandId == c.ticked ? MenuFlags::Checked : 0u;
    std::optional<XTestInput::Area> shown;
    int inked = 0;
    const std::optional<int> chosen = WhileDriving<std::optional<int>>(
        [&](XTestInput& in) {
          shown = in.WaitForPopup();
          if (!shown) return;
          // Rows are drawn: dark text on the light menu (once the first paint has arrived).
          const auto dark = [&] {
            int n = 0;
            // A capture that fails counts as no dark pixels and is tried again by the loop below.
            if (cairo_surface_t* picture = in.Capture(shown->window)) {
              const unsigned char* data = cairo_image_surface_get_data(picture);
              const int stride = cairo_image_surface_get_stride(picture);
              for (int y = 0; y < cairo_image_surface_get_height(picture); ++y)
                for (int x = 0; x < cairo_image_surface_get_width(picture); ++x)
                  n += (reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xff) < 80;
              cairo_surface_destroy(picture);
            }
            return n;
          };
          // Tries for about a second, 50 times 20 ms, and stops once more than 500 dark pixels are
          // there. The last count stays in inked for the check after the menu has closed.
          for (int tries = 0; tries < 50 && (inked = dark()) <= 500; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          c.act(in, *shown);
        },
        [&] {
          return screen->TrackPopupMenu(menu, {50, 40}, owner);
        });
    ASSERT_TRUE(shown) << c.what;
    EXPECT_GE(shown->y, 0) << c.what;
    EXPECT_LE(shown->y + shown->height, screenHeight) << c.what;
    // The menu is asked to open at y = 40 but has to use the height of the screen, not just what a
    // few rows need.
    EXPECT_GT(shown->height, screenHeight / 2) << c.what;
    EXPECT_GT(inked, 500) << c.what;
    EXPECT_TRUE(c.expected(chosen)) << c.what << ": " << (chosen ? *chosen : -1);
    Pump(20);
    EXPECT_TRUE(input->WaitUntilNoPopup(1000)) << c.what;
  }
}

TEST_F(X11ScreenTest, PopupMenuEndsWhenItsOwnerIsDestroyed) {
  const WindowHandle owner = Make({0, 0, 300, 200}, nullptr);
  const NativeMenu menu = TestMenu();
  const std::optional<int> chosen = WhileDriving<std::optional<int>>(
      [owner](XTestInput& in) {
        if (!in.WaitForPopup()) return;
        // X lets one client destroy another's window. No key or click follows, so the menu has to
        // notice the loss of its owner and return by itself.
        XDestroyWindow(in.Display(), static_cast<Window>(owner));
        XSync(in.Display(), False);
      },
      [&] {
        return screen->TrackPopupMenu(menu, {50, 40}, owner);
      });
  EXPECT_FALSE(chosen.has_value());
  EXPECT_FALSE(screen->IsWindow(owner));
  EXPECT_TRUE(input->WaitUntilNoPopup(1000));
}

TEST_F(X11ScreenTest, MessageBoxAnswersItsButtonsAndKeys) {
  const WindowHandle owner = Make({0, 0, 300, 200}, nullptr);
  const struct {
    const char* what;
    int type;
    std::function<void(XTestInput&, const XTestInput::Area&)> act;
    int result;
  } cases[] = {
      {"enter on a yes/no box", MessageBoxType::YesNo,
       [](XTestInput& in, const XTestInput::Area&) { in.Key("Return"); }, MessageBoxResult::Yes},
      {"escape on a yes/no box", MessageBoxType::YesNo,
       [](XTestInput& in, const XTestInput::Area&) { in.Key("Escape"); }, MessageBoxResult::No},
      {"tab, then enter", MessageBoxType::YesNoCancel,
       [](XTestInput& in, const XTestInput::Area&) {
         // The first button has the focus at the start, so one Tab leads from Yes to No.
         in.Key("Tab");
         in.Key("Return");
       },
       MessageBoxResult::No},
      // The last button sits at the bottom-right corner, inside the margin.
      {"click on cancel", MessageBoxType::OkCancel,
       [](XTestInput& in, const XTestInput::Area& a) {
         // Steps in from the corner by 60 pixels to the left and 30 up, past the margin of 16 and
         // into the button.
         in.Click(a.x + a.width - 16 - 44, a.y + a.height - 16 - 14);
       },
       MessageBoxResult::Cancel},
  };
  for (const auto& c : cases) {
    const int result = WhileDriving<int>(
        [&](XTestInput& in) {
          if (const auto area = in.WaitForTitle("Question")) c.act(in, *area);
        },
        [&] { return screen->ShowMessageBox(owner, "Replace the preset?", "Question", c.type); });
    EXPECT_EQ(result, c.result) << c.what;
    Pump(20);
  }
  // The boxes are top-level windows too, so one that stayed open would show up next to the owner.
  EXPECT_EQ(screen->GetTopLevelWindows(), std::vector<WindowHandle>{owner});
}

TEST_F(X11ScreenTest, FileNameDialogTypesANameAndAsksBeforeReplacing) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("korvel-x11-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The existing file that makes the third run ask its question.
  std::ofstream(folder / "taken.pwp") << "x";
  const WindowHandle owner = Make({0, 0, 300, 200}, nullptr);
  FileDialogRequest request;
  request.kind = FileDialogKind::Save;
  request.owner = owner;
  request.title = "Save Preset";
  request.initialFolder = folder.string();
  request.initialName = "Default";
  request.defaultExtension = "pwp";
  request.pathMustExist = true;
  request.overwritePrompt = true;

  const auto ask = [&](const std::function<void(XTestInput&)>& drive) {
    return WhileDriving<std::optional<std::string>>(
        drive, [&] { return screen->ShowFileDialog(request); });
  };
  // The typed name replaces the selected initial one.
  EXPECT_EQ(ask([](XTestInput& in) {
              if (!in.WaitForTitle("Save Preset")) return;
              // The typed name has no extension, so the dialog adds the default one and the result
              // is Bright.pwp.
              in.Type("Bright");
              in.Key("Return");
            }),
            (folder / "Bright.pwp").string());
  EXPECT_EQ(ask([](XTestInput& in) {
              if (!in.WaitForTitle("Save Preset")) return;
              in.Key("Escape");
            }),
            std::nullopt);
  // An existing name asks first; No goes back to the name, which can then be changed.
  EXPECT_EQ(ask([](XTestInput& in) {
              if (!in.WaitForTitle("Save Preset")) return;
              in.Type("taken");
              in.Key("Return");
              if (!in.WaitForTitle("Save Preset")) return;
              in.Key("Escape"); // No on the question
              // Gives the question time to close, so that the next keys go to the name field.
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
              // End moves the caret behind "taken" and drops any selection, so the 2 is appended
              // instead of replacing the name.
              in.Key("End");
              in.Type("2");
              in.Key("Return");
            }),
            (folder / "taken2.pwp").string());
  fs::remove_all(folder);
}

} // namespace
} // namespace korvel::window
