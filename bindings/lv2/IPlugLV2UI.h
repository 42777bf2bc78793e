#pragma once

#include "bindings/lv2/IPlugLV2.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>
#include <lv2/ui/ui.h>
#include <string>
#include <vector>

class IGraphics;

// The plug-in's editor as an LV2 X11 UI of the same binary. It reaches its plug-in instance
// through instance-access and opens the instance's editor inside the host's ui:parent window on
// an X11 screen shared by every open UI of the module. Every change made in the editor goes to
// the host through write_function on the parameter's control port (so the host's port,
// automation and undo see it), inside ui:touch begin and end around a gesture when the host
// offers touch; a preset loaded in the editor writes every parameter's port. port_event moves
// the editor's controls. The corner resizer resizes the host's window through ui:resize when
// offered. The screen's events, timers and paints run on the host's idle calls
// (ui:idleInterface). Everything runs on the host's UI thread.
class IPlugLV2UI final : public IPlugLV2UiLink {
public:
  // Null, after a line on the host's log (or standard error), when the host lacks ui:parent or
  // instance-access, there is no X display, or the editor does not open.
  // [ui thread]
  static IPlugLV2UI* Create(LV2UI_Write_Function write, LV2UI_Controller controller,
                            LV2UI_Widget* widget, const LV2_Feature* const* features);
  ~IPlugLV2UI() override;
  IPlugLV2UI(const IPlugLV2UI&) = delete;
  IPlugLV2UI& operator=(const IPlugLV2UI&) = delete;

  // [ui thread]
  void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
  // 0 while the editor is open; 1 once it has gone (its host window was destroyed).
  // [ui thread]
  int Idle();

  // [ui thread]
  void ParameterGesture(int index, bool begin) override;
  // [ui thread]
  void ParameterValue(int index, double normalized) override;
  // [ui thread]
  void PresetChanged() override;
  // [ui thread]
  void EditorSize(int width, int height) override;

private:
  IPlugLV2UI() = default;
  void WritePort(int index, float value);

  IPlugLV2* plug = nullptr;
  IGraphics* editor = nullptr;
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2UI_Touch* touch = nullptr;
  korvel::window::WindowHandle window = korvel::window::WindowHandle::None;
  bool screenHeld = false;
};
