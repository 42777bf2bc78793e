#pragma once

// The bookkeeping both screens do alike over their window records: the window classes, the
// tree of windows, user data and procedures, message sending, the update regions, capture and
// focus. The screen supplies its records: Record, any window it knows of, and OwnRecord, a
// window of its own (the X11 screen also records a host's windows it is given as parents).

#include "platform/window/WindowRecord.h"
#include "platform/window/WindowSystem.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvel::window {

class WindowTree : public WindowSystem {
public:
  // Registering a class needs a name and a procedure.
  bool RegisterClass(const WindowClass& windowClass) override;
  bool UnregisterClass(std::string_view name) override;
  bool IsClassRegistered(std::string_view name) const override;
  WindowHandle GetParent(WindowHandle window) const override;
  WindowHandle GetRootAncestor(WindowHandle window) const override;
  std::vector<WindowHandle> GetChildren(WindowHandle window) const override;
  std::uint32_t GetStyle(WindowHandle window) const override;
  std::string GetClassName(WindowHandle window) const override;
  std::intptr_t GetUserData(WindowHandle window) const override;
  void SetUserData(WindowHandle window, std::intptr_t data) override;
  WindowProcedure GetProcedure(WindowHandle window) const override;
  WindowProcedure SetProcedure(WindowHandle window, WindowProcedure procedure) override;
  std::intptr_t SendMessage(WindowHandle window, Message& message) override;
  WindowHandle GetCapture() const override { return capture; }
  WindowHandle GetFocus() const override { return focus; }
  void Invalidate(WindowHandle window, const RectI* rect, bool erase) override;
  void Validate(WindowHandle window, const RectI* rect) override;
  RectI GetUpdateRect(WindowHandle window) const override;

protected:
  virtual WindowRecord* Record(WindowHandle window) const = 0;
  virtual WindowRecord* OwnRecord(WindowHandle window) const = 0;
  // True while a window of the class `name` exists.
  virtual bool ClassInUse(std::string_view name) const = 0;

  // Moves the focus to `window` (None: nowhere), telling the window that loses it and then the
  // one that gains it, unless the first answer moved the focus elsewhere.
  void MoveFocus(WindowHandle window);
  // Sends Create to a window just made; destroys it again when its procedure answers -1.
  // Returns the window, or None when it is gone.
  WindowHandle SendCreate(WindowHandle window, const WindowCreation& creation);
  // What an unhandled message does to a plain window of either screen: Close destroys it, Paint
  // validates it, and a wheel turn travels up to the parent.
  std::intptr_t PlainDefault(WindowHandle window, Message& message);

  std::map<std::string, WindowClass, std::less<>> classes;
  WindowHandle capture = WindowHandle::None;
  WindowHandle focus = WindowHandle::None;
};

} // namespace korvel::window
