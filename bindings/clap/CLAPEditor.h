#pragma once

#include "bindings/clap/IPlugCLAP.h"
#include "platform/clap/ClapExtensions.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class IGraphics;

// The plug-in's editor in a CLAP host's X11 window (gui extension, embedded only). The editor's
// X11 screen, one for every open editor of the module, has no thread: the host's timer-support
// calls (a period of half a frame) and posix-fd-support calls (the X connection readable) run
// its events, timers and paints on the host's main thread. Sizes are physical pixels; the editor
// takes its density from the host's set_scale when it gives one, else from the X screen, and its
// user scale (the corner resizer's range) from the host's set_size, keeping its proportions. The
// corner resizer asks the host through request_resize. Everything here is [main].
class CLAPEditor final : public IPlugCLAPEditorLink {
public:
  // Null with a reason when the host lacks timer-support, there is no X display or the plug-in
  // has no editor.
  static std::unique_ptr<CLAPEditor> Create(IPlugCLAP& plug, const clap_host* host,
                                            std::string& error);
  ~CLAPEditor() override;
  CLAPEditor(const CLAPEditor&) = delete;
  CLAPEditor& operator=(const CLAPEditor&) = delete;

  // Opens the editor's window inside `parent`; false when it is open already or does not open.
  bool SetParent(unsigned long parent);
  // The scales taken from a host's set_scale; the editor draws at no less than 1.0.
  static constexpr double kMinHostScale = 0.5;
  static constexpr double kMaxHostScale = 4.0;

  // The host's density for the editor (a scale outside the range is refused): the editor is laid
  // out again at it, and when open asks the host for its new size through request_resize.
  bool SetScale(double scale);
  void Size(std::uint32_t& width, std::uint32_t& height) const;
  void ResizeHints(clap_gui_resize_hints& hints) const;
  // The nearest size the editor takes: its proportions, between its smallest and largest scale.
  void AdjustSize(std::uint32_t& width, std::uint32_t& height) const;
  bool SetSize(std::uint32_t width, std::uint32_t height);
  bool Show();
  bool Hide();
  void OnTimer(clap_id timer);
  void OnFd(int fd, std::uint32_t flags);

  // The corner resizer's size, asked of the host.
  void EditorSize(int width, int height) override;

private:
  CLAPEditor() = default;
  double ScaleFor(std::uint32_t width, std::uint32_t height) const;
  void Dispatch();

  IPlugCLAP* plug = nullptr;
  IGraphics* editor = nullptr;
  const clap_host* host = nullptr;
  const clap_host_gui* hostGui = nullptr;
  const clap_host_timer_support* timers = nullptr;
  const clap_host_posix_fd_support* fds = nullptr;
  clap_id timer = CLAP_INVALID_ID;
  int fd = -1;
  bool screenHeld = false;
  bool sizingFromHost = false;
  korvel::window::WindowHandle window = korvel::window::WindowHandle::None;
};

// The gui, timer-support and posix-fd-support extensions of the instances; null for other ids.
// [thread-safe]
const void* CLAPEditorExtension(const char* id);
