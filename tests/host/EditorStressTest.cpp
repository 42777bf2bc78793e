// 20,000 random events on the real module's editor on a headless screen: clicks, double-clicks,
// drags, a button held across other events, wheel, keys, typed text, answers to menus and
// dialogs, resizes, and closing and reopening the editor. The run is seeded; the seed and the
// event number are printed with any failure (KORVEL_STRESS_SEED=N reruns another seed).

#include "HostedEditor.h"
#include "TemporaryHome.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace kw = korvel::window;
using Event = HostAutomation::Event;

constexpr int kEvents = 20000;
constexpr unsigned kDefaultSeed = 20261223;

unsigned Seed() {
  const char* text = std::getenv("KORVEL_STRESS_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : kDefaultSeed;
}

class EditorStress {
public:
  EditorStress(korvel::test::HostedEditor& hosted, unsigned seed)
      : hosted(hosted), screen(*hosted.screen), random(seed) {}

  // One random event, then what the host's message loop does before the next one.
  void Step() {
    switch (Pick(12)) {
    case 0:
      screen.Click(View(), Anywhere(),
                   Pick(4) == 0 ? kw::MouseButton::Right : kw::MouseButton::Left);
      break;
    case 1:
      screen.DoubleClick(View(), Anywhere());
      break;
    case 2:
      screen.Drag(View(), Anywhere(), Pick(61) - 30, Pick(121) - 60, 1 + Pick(4));
      break;
    case 3:
      HoldOrRelease();
      break;
    case 4:
      screen.Wheel(View(), Anywhere(), Pick(2) ? 120 : -120);
      break;
    case 5:
      PressKey();
      break;
    case 6:
      screen.TypeText(Text());
      break;
    case 7:
      AnswerNextModal();
      break;
    case 8:
      Resize();
      break;
    case 9:
      Pick(3) == 0 ? CloseAndOpen() : Reopen();
      break;
    default:
      screen.AdvanceClock(1 + Pick(60));
      break;
    }
    hosted.instance->DeliverPending();
    hosted.session->Idle();
    Tally();
  }

  // Every gesture the editor began has ended.
  std::vector<std::string> OpenGestures() const {
    std::vector<std::string> open;
    for (const auto& [id, count] : touches)
      if (count != 0) open.push_back(id + " (" + std::to_string(count) + ")");
    return open;
  }

  int GesturesBegun() const { return gesturesBegun; }

  // Whether the last events closed the editor window, since ClearClosed.
  bool JustClosed() const { return closed; }
  void ClearClosed() { closed = false; }

  void ReleaseHeld() {
    if (held) screen.ReleaseButton(kw::MouseButton::Left);
    held = false;
  }

private:
  int Pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  kw::WindowHandle View() const { return hosted.session->View(); }

  // A point inside the editor as it is now, or a little outside it.
  kw::PointI Anywhere() {
    const AAX_Point size = hosted.session->ViewSize();
    return {Pick(static_cast<int>(size.horz) + 20) - 10,
            Pick(static_cast<int>(size.vert) + 20) - 10};
  }

  void HoldOrRelease() {
    if (held) {
      screen.ReleaseButton(kw::MouseButton::Left);
      held = false;
      return;
    }
    const kw::PointI at = screen.ClientToScreen(View(), Anywhere());
    screen.MoveMouse(at);
    screen.PressButton(kw::MouseButton::Left);
    screen.MoveMouse({at.x + Pick(21) - 10, at.y + Pick(41) - 20});
    held = true;
  }

  void PressKey() {
    static const kw::Key keys[] = {
        kw::Key::Enter, kw::Key::Escape, kw::Key::Tab, kw::Key::Backspace, kw::Key::Delete,
        kw::Key::Left,  kw::Key::Right,  kw::Key::Up,  kw::Key::Down,      kw::Key::Home,
        kw::Key::End,   kw::Key::Space,  kw::Key::F1,  kw::Key::A,         kw::Key::Digit0};
    const kw::Key modifier =
        Pick(4) == 0 ? (Pick(2) ? kw::Key::Shift : kw::Key::Control) : kw::Key::None;
    if (modifier != kw::Key::None) screen.HoldKey(modifier, true);
    screen.PressKey(keys[Pick(static_cast<int>(std::size(keys)))]);
    if (modifier != kw::Key::None) screen.HoldKey(modifier, false);
  }

  // Digits, signs, letters, UTF-8 and bytes that are no UTF-8 at all.
  std::string Text() {
    static const char* pieces[] = {"1",    "-",  ".",        "5",     "e9",
                                   "x",    " ",  "\xc3\xa9", "\xff",  "\xe2\x82",
                                   "12.5", "-0", "nan",      "1e400", "\t"};
    std::string text;
    for (int n = Pick(6); n >= 0; --n)
      text += pieces[Pick(static_cast<int>(std::size(pieces)))];
    return text;
  }

  void AnswerNextModal() {
    switch (Pick(5)) {
    case 0:
      screen.ScriptMenuChoice({Pick(12)});
      break;
    case 1:
      screen.ScriptMenuChoice({Pick(6), Pick(6)});
      break;
    case 2:
      screen.ScriptMenuDismiss();
      break;
    case 3:
      Pick(2) ? screen.ScriptFileName("stress " + std::to_string(Pick(4)))
              : screen.ScriptFileCancel();
      break;
    default:
      screen.ScriptMessageBoxAnswer(1 + Pick(7));
      break;
    }
  }

  // A drag from the corner grip.
  void Resize() {
    const AAX_Point size = hosted.session->ViewSize();
    const kw::PointI grip{static_cast<int>(size.horz) - 6, static_cast<int>(size.vert) - 6};
    screen.Drag(View(), grip, Pick(301) - 150, Pick(81) - 40, 1 + Pick(3));
  }

  void Reopen() {
    hosted.session->Reopen();
    closed = true;
  }

  void CloseAndOpen() {
    hosted.session.reset();
    closed = true;
    Tally();
    std::string error;
    hosted.session = EditorSession::Open(*hosted.module, *hosted.instance, screen, error);
    ASSERT_TRUE(hosted.session) << error;
  }

  // Touches minus releases per parameter, from the requests the host has seen so far.
  void Tally() {
    for (const Event& event : hosted.instance->Automation().Events()) {
      if (event.kind == Event::Kind::Touch) {
        ++touches[event.id];
        ++gesturesBegun;
      }
      if (event.kind == Event::Kind::Release) --touches[event.id];
    }
    hosted.instance->Automation().ClearEvents();
  }

  korvel::test::HostedEditor& hosted;
  kw::HeadlessScreen& screen;
  std::mt19937 random;
  std::map<std::string, int> touches;
  int gesturesBegun = 0;
  bool held = false;
  bool closed = false;
};

TEST(EditorStress, RandomEventsLeaveParametersInRangeAndNoGestureOpen) {
  const unsigned seed = Seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (KORVEL_STRESS_SEED reruns one)");
  korvel::test::TemporaryHome home;
  korvel::test::HostedEditor hosted;
  std::string error;
  ASSERT_TRUE(hosted.Start(96, error)) << error;
  hosted.screen->SetOpenerSucceeds(false);
  hosted.screen->SetInternetConnection(false);
  EditorStress stress(hosted, seed);
  const auto parametersInRange = [&](int event) {
    for (const PluginInstance::Parameter& parameter : hosted.instance->Parameters()) {
      const double normalized = hosted.instance->Normalized(parameter);
      ASSERT_TRUE(normalized >= 0.0 && normalized <= 1.0)
          << "event " << event << ": " << parameter.info.name << " at " << normalized;
    }
  };
  for (int event = 0; event < kEvents; ++event) {
    stress.Step();
    if (HasFatalFailure()) FAIL() << "event " << event;
    if (stress.JustClosed()) {
      const std::vector<std::string> open = stress.OpenGestures();
      ASSERT_TRUE(open.empty()) << "event " << event << ": gestures left open on "
                                << testing::PrintToString(open);
      stress.ClearClosed();
    }
    if (event % 500 == 0) {
      parametersInRange(event);
      if (HasFatalFailure()) return;
    }
  }
  stress.ReleaseHeld();
  hosted.instance->DeliverPending();
  parametersInRange(kEvents);
  // The events reached the editor's controls, menus and dialogs, not just its background.
  EXPECT_GT(stress.GesturesBegun(), 100);
  EXPECT_GT(hosted.screen->ShownMenus().size(), 10u);
  EXPECT_FALSE(hosted.screen->ShownFileDialogs().empty());
}

} // namespace
