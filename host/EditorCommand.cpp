/*
 * Runs the `editor` command: it either scripts input into the plug-in's editor on a headless
 * screen and saves a PNG, or opens the editor in an X11 window for a person. The arguments are
 * parsed once into options and an ordered list of actions, and `--window` decides which path runs.
 * Both paths load the module and an instance onto the screen, open an EditorSession, and after
 * input deliver the pending automation before calling Idle, so that the editor repaints with the
 * echoed values. Lifetimes nest: the screen outlives module and instance, which outlive the
 * session. Both finish by printing values decoded from the plug-in's own state.
 */
#include "host/Commands.h"
#include "host/EditorSession.h"
#include "host/HostFrame.h"
#include "host/KorvelState.h"
#include "host/PendingFile.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/window/DrawingCaches.h"
#include "platform/window/HeadlessScreen.h"
#include "platform/window/X11Screen.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace HostCommands {
namespace {

namespace kw = korvel::window;

// More than one redraw tick at any frame rate the editor runs at.
constexpr int kSettleMilliseconds = 100;
constexpr int kDragSteps = 8;

// One scripted input event. `kind` is the option exactly as typed, dashes included, and Perform
// compares against that spelling. What `numbers` holds depends on it: X,Y for clicks, X,Y,DX,DY
// for a drag, X,Y,NOTCHES for the wheel, one or two entries counted from 1 for `--choose`. Perform
// indexes `numbers` without checking, so the parser must have verified the count.
struct Action {
  std::string kind;
  std::vector<int> numbers;
  std::string text;
  std::vector<kw::Key> modifiers;
};

struct EditorOptions {
  bool window = false;
  std::string screenshot;
  int dpi = 96;
  std::vector<std::string> settings;
  std::vector<Action> actions;
};

// Reads exactly `count` comma-separated decimal integers, each within ±100000: "10,-20" with count
// 2 gives {10, -20}, while "10,,20" and "10,2x" fail. After a failure `out` may hold the numbers
// read so far.
bool ParseNumbers(const std::string& text, std::size_t count, std::vector<int>& out) {
  out.clear();
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) {
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 10);
    // The empty test is needed because strtol stops at the terminator of an empty part, which
    // would otherwise pass as 0. A number too large for long is clamped by strtol to its limits
    // and so fails the range check.
    if (part.empty() || *end != '\0' || v < -100000 || v > 100000) return false;
    out.push_back(static_cast<int>(v));
  }
  return out.size() == count;
}

// Walks the arguments left to right, keeping the actions in the order given, since they are
// performed in that order. The checks on combinations come after the loop, so `--window` may stand
// before or after the options it excludes.
int ParseEditorOptions(const Arguments& args, EditorOptions& options) {
  std::vector<kw::Key> held;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes `i` by reference: fetching a value moves the loop past it, so the value is not read as
    // an option itself.
    auto value = [&](std::string& out) { return TakeOptionValue(args, i, out); };
    std::string text;
    if (arg == "--alt" || arg == "--ctrl" || arg == "--shift") {
      held.push_back(arg == "--alt"    ? kw::Key::Alt
                     : arg == "--ctrl" ? kw::Key::Control
                                       : kw::Key::Shift);
      continue;
    }
    // Built for each argument that is not a modifier, but kept only if control reaches the push at
    // the end of the loop; `--dpi` merely borrows its `numbers` to parse into.
    Action action{arg, {}, {}, held};
    if (arg == "--window") {
      options.window = true;
      continue;
    }
    if (arg == "--screenshot") {
      if (!value(options.screenshot)) return UsageError("--screenshot needs a PNG file");
      continue;
    }
    if (arg == "--dpi") {
      if (!value(text) || !ParseNumbers(text, 1, action.numbers) || action.numbers[0] < 48 ||
          action.numbers[0] > 480)
        return UsageError("--dpi takes 48 to 480");
      options.dpi = action.numbers[0];
      continue;
    }
    if (arg == "--set") {
      if (!value(text) || !IsSetting(text))
        return UsageError("--set takes NAME=VALUE, not \"" + text + "\"");
      options.settings.push_back(text);
      continue;
    }
    if (arg == "--click" || arg == "--double-click" || arg == "--right-click") {
      if (!value(text) || !ParseNumbers(text, 2, action.numbers))
        return UsageError(arg + " takes X,Y");
    } else if (arg == "--drag") {
      if (!value(text) || !ParseNumbers(text, 4, action.numbers))
        return UsageError("--drag takes X,Y,DX,DY");
    } else if (arg == "--wheel") {
      if (!value(text) || !ParseNumbers(text, 3, action.numbers))
        return UsageError("--wheel takes X,Y,NOTCHES");
    } else if (arg == "--key") {
      // Unknown key names are refused here, so Perform can convert the name again without checking
      // for None.
      if (!value(action.text) || kw::KeyFromName(action.text) == kw::Key::None)
        return UsageError("--key takes a key name such as Enter, Escape, Up, A or F1");
    } else if (arg == "--type" || arg == "--save-name") {
      if (!value(action.text)) return UsageError(arg + " needs a text");
    } else if (arg == "--choose") {
      std::vector<int> path;
      // Tries one number, then two; the second attempt clears what the first left in `path`.
      if (!value(text) || (!ParseNumbers(text, 1, path) && !ParseNumbers(text, 2, path)))
        return UsageError("--choose takes N or N,M (1 for the first entry)");
      for (int n : path)
        if (n < 1) return UsageError("--choose counts entries from 1");
      action.numbers = path;
    } else if (arg == "--dismiss") {
    } else {
      return UsageError("editor does not know the option " + arg);
    }
    options.actions.push_back(action);
    // Modifiers belong to the next action only: in `--shift --click 10,10 --click 20,20` the
    // second click is plain.
    held.clear();
  }
  if (options.window) {
    // A person drives the window: scripted input and the headless screen's density are not
    // the real display's.
    if (!options.screenshot.empty() || !options.actions.empty() || options.dpi != 96)
      return UsageError("editor --window takes only --set NAME=VALUE");
    return kOk;
  }
  if (options.screenshot.empty())
    return UsageError("editor needs --screenshot OUT.png or --window");
  if (!held.empty()) return UsageError("a modifier needs an action after it");
  return kOk;
}

int PrintFinalValues(PluginInstance& instance);

// The module and the stereo instance at 48 kHz that the editor is opened for; the instance,
// declared last, is destroyed before its module.
struct HostedPlugin {
  std::unique_ptr<PluginModule> module;
  std::unique_ptr<PluginInstance> instance;
};

// The module loaded to draw on `screen`, with the settings applied to a fresh instance; false
// after printing the reason.
bool LoadOnScreen(const std::string& modulePath, kw::WindowSystem& screen,
                  const std::vector<std::string>& settings, HostedPlugin& plugin) {
  PluginModule::Options moduleOptions;
  moduleOptions.windowSystem = &screen;
  std::string error;
  plugin.module = PluginModule::Load(modulePath, moduleOptions, error);
  // Skipped when loading failed, so `error` still holds the load's reason and the single check
  // below covers both failures.
  if (plugin.module) plugin.instance = PluginInstance::Create(*plugin.module, 2, 48000.0, error);
  if (!plugin.instance) {
    Fail(error);
    return false;
  }
  for (const std::string& setting : settings)
    if (!ApplySetting(*plugin.instance, setting)) return false;
  return true;
}

// Plays one action on the editor's window with its modifiers held down around it. For the wheel,
// 40,60,-3 sends three messages of -120 at that point, and 0 notches sends none.
void Perform(kw::HeadlessScreen& screen, kw::WindowHandle view, const Action& action) {
  for (kw::Key key : action.modifiers)
    screen.HoldKey(key, true);
  const auto& n = action.numbers;
  if (action.kind == "--click") {
    screen.Click(view, {n[0], n[1]});
  } else if (action.kind == "--double-click") {
    screen.DoubleClick(view, {n[0], n[1]});
  } else if (action.kind == "--right-click") {
    screen.Click(view, {n[0], n[1]}, kw::MouseButton::Right);
  } else if (action.kind == "--drag") {
    screen.Drag(view, {n[0], n[1]}, n[2], n[3], kDragSteps);
  } else if (action.kind == "--wheel") {
    // One message per notch, as a mouse sends them: the editor steps once per message,
    // whatever the message's delta.
    for (int notch = 0; notch < std::abs(n[2]); ++notch)
      screen.Wheel(view, {n[0], n[1]}, n[2] > 0 ? 120 : -120);
  } else if (action.kind == "--key") {
    screen.PressKey(kw::KeyFromName(action.text));
  } else if (action.kind == "--type") {
    screen.TypeText(action.text);
  } else if (action.kind == "--save-name") {
    screen.ScriptFileName(action.text);
  } else if (action.kind == "--choose") {
    // The command line counts menu entries from 1, the path handed to the screen from 0: `--choose
    // 2,1` becomes {1, 0}.
    std::vector<int> path;
    for (int entry : n)
      path.push_back(entry - 1);
    screen.ScriptMenuChoice(path);
  } else if (action.kind == "--dismiss") {
    screen.ScriptMenuDismiss();
  }
  // Released in the reverse order of pressing, so no modifier stays down for the next action.
  for (auto it = action.modifiers.rbegin(); it != action.modifiers.rend(); ++it)
    screen.HoldKey(*it, false);
}

int ShowEditor(const std::string& modulePath, const EditorOptions& options,
               kw::HeadlessScreen& screen) {
  // Declared before the session, so on every return the editor closes while its instance and
  // module still exist.
  HostedPlugin plugin;
  if (!LoadOnScreen(modulePath, screen, options.settings, plugin)) return kFailed;
  PluginModule& module = *plugin.module;
  PluginInstance& instance = *plugin.instance;
  std::string error;
  auto session = EditorSession::Open(module, instance, screen, error);
  if (!session) return Fail(error);
  for (const Action& action : options.actions) {
    Perform(screen, session->View(), action);
    // The host echoes what the editor sent before the next event, as its message loop would.
    instance.DeliverPending();
    session->Idle();
  }
  // The first wait lets a redraw tick pass; whatever is then pending is echoed and painted, and
  // the second wait gives the result a tick of its own before the picture is taken.
  screen.AdvanceClock(kSettleMilliseconds);
  instance.DeliverPending();
  session->Idle();
  screen.AdvanceClock(kSettleMilliseconds);

  // The picture goes to the pending path and takes the requested name only at Commit; a failed
  // write returns before that.
  PendingFile png(options.screenshot);
  if (!screen.WriteWindowPng(session->View(), png.Path().string()))
    return Fail("cannot write " + options.screenshot);
  if (!png.Commit(error)) return Fail(error);

  const AAX_Point size = session->ViewSize();
  std::fprintf(Results(), "editor %dx%d at %d dpi: %s\n", static_cast<int>(size.horz),
               static_cast<int>(size.vert), options.dpi, options.screenshot.c_str());
  return PrintFinalValues(instance);
}

// The plug-in's own values, from its state: a preset applied in the editor changes them
// without telling the host, so the host's parameter copies may lag behind.
int PrintFinalValues(PluginInstance& instance) {
  std::string error;
  std::vector<unsigned char> bytes;
  KorvelState state;
  if (instance.GetState(bytes) != AAX_SUCCESS || !KorvelState::Decode(bytes, state, error))
    return Fail("the plug-in gave no readable state: " + error);
  // The name comes out of the plug-in's state, so control bytes are escaped to keep it on one
  // line.
  std::fprintf(Results(), "preset: %s\n", Printable(state.presetName).c_str());
  state.PrintValues(instance);
  return kOk;
}

// ---- the editor in a real window ----

volatile std::sig_atomic_t stopSignal = 0;
// The screen an open menu or dialog runs on; a stop signal ends them too.
std::atomic<kw::X11Screen*> signalledScreen{nullptr};
// How long the loop sleeps at most between looks at the stop signal.
constexpr int kLoopWaitMilliseconds = 50;

// The signal number is stored before the interrupt, so once an open menu or dialog ends, the
// window loop already finds it nonzero and stops.
void OnStopSignal(int signal) {
  stopSignal = signal;
  if (kw::X11Screen* screen = signalledScreen.load()) screen->Interrupt();
}

int RunEditorWindow(const std::string& modulePath, const EditorOptions& options,
                    kw::X11Screen& screen) {
  HostedPlugin plugin;
  if (!LoadOnScreen(modulePath, screen, options.settings, plugin)) return kFailed;
  PluginModule& module = *plugin.module;
  PluginInstance& instance = *plugin.instance;
  std::string error;
  const std::vector<std::string>& names = module.Effect()->Names();
  const std::string title = names.empty() ? std::string("plug-in") : names.front();
  const auto makeFrame = [&screen, &title](int width, int height) {
    return HostFrame::Create(screen, title, width, height);
  };
  auto session = EditorSession::Open(module, instance, screen, makeFrame, error);
  if (!session) return Fail(error);
  const kw::WindowHandle frame = session->Frame();
  while (stopSignal == 0 && !screen.ConnectionLost() && !HostFrame::CloseRequested(screen, frame) &&
         screen.IsWindow(frame)) {
    // The wait is bounded so that the loop conditions are looked at again even when no event
    // arrives.
    screen.WaitAndDispatch(kLoopWaitMilliseconds);
    // The host echoes what the editor sent, then lets the window follow the editor's size.
    instance.DeliverPending();
    session->Idle();
  }
  // Read now because the session is gone after the reset.
  const AAX_Point size = session->ViewSize();
  session.reset();
  // Delivers requests still queued once the editor has closed, so that they reach the instance
  // before its values are printed.
  instance.DeliverPending();
  if (screen.ConnectionLost()) {
    // The values are still printed, but the command reports failure whatever this returns.
    PrintFinalValues(instance);
    return Fail("the connection to the X display was lost");
  }
  std::fprintf(Results(), "editor %dx%d at %d dpi: %s\n", static_cast<int>(size.horz),
               static_cast<int>(size.vert), screen.GetScreenDpi().x,
               stopSignal != 0 ? "stopped by a signal" : "window closed");
  return PrintFinalValues(instance);
}

int EditorWindow(const std::string& modulePath, const EditorOptions& options) {
  std::string error;
  int status = kOk;
  {
    // The screen outlives the module's instance and editor, which run on it.
    std::unique_ptr<kw::X11Screen> screen = kw::X11Screen::Open("", error);
    if (!screen) return Fail(error);
    // Cleared before the handlers are installed, so a signal from an earlier run cannot end this
    // one at once.
    stopSignal = 0;
    signalledScreen.store(screen.get());
    const auto previousInt = std::signal(SIGINT, &OnStopSignal);
    const auto previousTerm = std::signal(SIGTERM, &OnStopSignal);
    status = RunEditorWindow(modulePath, options, *screen);
    // The handlers are put back first, then the pointer is cleared, and only then does the block's
    // end destroy the screen; another order could let a signal reach a screen that no longer
    // exists.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    signalledScreen.store(nullptr);
  }
  kw::ReleaseDrawingCaches();
  return status;
}

} // namespace

int Editor(const std::string& modulePath, const Arguments& args) {
  EditorOptions options;
  if (const int status = ParseEditorOptions(args, options); status != kOk) return status;
  if (options.window) return EditorWindow(modulePath, options);
  int status = kOk;
  {
    // The screen outlives the module's instance and editor, which run on it.
    kw::HeadlessScreen screen({options.dpi, options.dpi});
    status = ShowEditor(modulePath, options, screen);
  }
  // Runs after the block, when the screen and all that drew on it are gone; this is why `status`
  // is declared outside.
  kw::ReleaseDrawingCaches();
  return status;
}

} // namespace HostCommands
