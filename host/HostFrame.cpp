/*
 * Gives the host's frame windows a shared procedure that paints them grey and turns a close
 * message into a mark in the window's user data. CloseRequested polls that mark, and destroying
 * the window is left to the caller.
 */
#include "host/HostFrame.h"

#include "platform/window/WindowSystem.h"

namespace kw = korvel::window;

namespace HostFrame {
namespace {

constexpr const char* kClassName = "KorvelHostFrame";
// The frame's user data once its close button was pressed.
constexpr std::intptr_t kCloseRequested = 1;

std::intptr_t Procedure(kw::WindowHandle window, kw::Message& message) {
  kw::WindowSystem* system = kw::CurrentWindowSystem();
  switch (message.kind) {
  case kw::MessageKind::Close:
    // Returning without the default procedure keeps the close in the host's hands. The user data
    // holds only this mark, so nothing else may be stored there.
    system->SetUserData(window, kCloseRequested);
    return 0;
  case kw::MessageKind::Paint: {
    kw::PaintSession session = system->BeginPaint(window);
    // Without a surface the drawing is skipped, but EndPaint still runs to match BeginPaint.
    if (session.surface != nullptr) {
      cairo_t* cr = cairo_create(session.surface);
      cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
      cairo_paint(cr);
      cairo_destroy(cr);
    }
    system->EndPaint(window, session);
    return 0;
  }
  default:
    return system->DefaultProcedure(window, message);
  }
}

} // namespace

kw::WindowHandle Create(kw::WindowSystem& system, const std::string& title, int width, int height) {
  // The check lets a second frame on the same window system reuse the class.
  if (!system.IsClassRegistered(kClassName)) system.RegisterClass({kClassName, &Procedure, 0});
  kw::WindowCreation creation;
  creation.className = kClassName;
  creation.title = title;
  creation.style = kw::WindowStyle::Visible;
  creation.bounds = {0, 0, width, height};
  return system.CreateWindow(creation);
}

bool CloseRequested(const kw::WindowSystem& system, kw::WindowHandle frame) {
  return system.GetUserData(frame) == kCloseRequested;
}

} // namespace HostFrame
