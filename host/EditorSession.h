#pragma once

#include "host/HostViewContainer.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/window/WindowTypes.h"

#include <functional>
#include <memory>
#include <string>

class PluginInstance;
class PluginModule;

namespace korvel::window {
class HeadlessScreen;
class WindowSystem;
} // namespace korvel::window

// An instance's editor as a host shows it: the editor object from creation procedure 1,
// connected to the instance, opened inside a plug-in window of the editor's size on the window
// system (the headless screen, or a real display for a person to use).
// Closing (destruction) withdraws the view container and deletes the editor object; the
// plug-in's graphics object lives on with the instance.
class EditorSession {
public:
  // Null with a reason when the module has no editor object or the editor does not open.
  // [ui thread]
  static std::unique_ptr<EditorSession> Open(const PluginModule& module, PluginInstance& instance,
                                             korvel::window::HeadlessScreen& screen,
                                             std::string& error);
  // The host's plug-in window for an editor of width x height pixels; None when it cannot.
  using FrameMaker = std::function<korvel::window::WindowHandle(int width, int height)>;
  // [ui thread]
  static std::unique_ptr<EditorSession> Open(const PluginModule& module, PluginInstance& instance,
                                             korvel::window::WindowSystem& system,
                                             const FrameMaker& makeFrame, std::string& error);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  AAX_IEffectGUI& Gui() { return *gui; }
  HostViewContainer& Container() { return *container; }
  // The host's plug-in window and the editor window inside it.
  korvel::window::WindowHandle Frame() const { return frame; }
  korvel::window::WindowHandle View() const;
  // The size the editor reports, in pixels.
  AAX_Point ViewSize() const;
  // What the host's message loop does between events: resizes its window as the editor asked
  // and paints what is pending.
  // [ui thread]
  void Idle();
  // Withdraws and gives back the view container, as a host closing and reopening its window.
  // [ui thread]
  void Reopen();

private:
  explicit EditorSession(korvel::window::WindowSystem& system) : screen(system) {}
  void PaintPending(korvel::window::WindowHandle window);

  korvel::window::WindowSystem& screen;
  std::unique_ptr<AAX_IACFUnknown> object;
  AAX_IEffectGUI* gui = nullptr;
  korvel::window::WindowHandle frame = korvel::window::WindowHandle::None;
  std::unique_ptr<HostViewContainer> container;
};
