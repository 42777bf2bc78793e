/*
 * Answers queries about windows and delivers messages to their procedures, working on records that
 * the derived screen looks up. An unknown handle is no error: reads give a neutral value and
 * writes do nothing. Messages run the procedure at once, and it may call back in to move the focus
 * or destroy windows, so the methods that send one check the state again afterwards. Procedures
 * and update regions are changed only through OwnRecord, while plain lookups accept whatever
 * Record knows.
 */
#include "platform/window/WindowTree.h"

#include <utility>

namespace korvel::window {

bool WindowTree::RegisterClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || windowClass.procedure == nullptr) return false;
  // emplace leaves an existing entry alone, so a taken name keeps its first class and the result
  // is false.
  return classes.emplace(windowClass.name, windowClass).second;
}

bool WindowTree::UnregisterClass(std::string_view name) {
  const auto it = classes.find(name);
  if (it == classes.end() || ClassInUse(name)) return false;
  classes.erase(it);
  return true;
}

bool WindowTree::IsClassRegistered(std::string_view name) const {
  return classes.find(name) != classes.end();
}

WindowHandle WindowTree::GetParent(WindowHandle window) const {
  const WindowRecord* w = Record(window);
  return w ? w->parent : WindowHandle::None;
}

WindowHandle WindowTree::GetRootAncestor(WindowHandle window) const {
  const WindowRecord* w = Record(window);
  if (!w) return WindowHandle::None;
  // Climbs until a parent has no record, so a window without a known parent is its own root.
  while (const WindowRecord* parent = Record(w->parent))
    w = parent;
  return w->handle;
}

std::vector<WindowHandle> WindowTree::GetChildren(WindowHandle window) const {
  const WindowRecord* w = Record(window);
  return w ? w->children : std::vector<WindowHandle>{};
}

std::uint32_t WindowTree::GetStyle(WindowHandle window) const {
  const WindowRecord* w = Record(window);
  return w ? w->style : 0;
}

std::string WindowTree::GetClassName(WindowHandle window) const {
  const WindowRecord* w = Record(window);
  return w ? w->className : std::string();
}

std::intptr_t WindowTree::GetUserData(WindowHandle window) const {
  const WindowRecord* w = Record(window);
  return w ? w->userData : 0;
}

void WindowTree::SetUserData(WindowHandle window, std::intptr_t data) {
  if (WindowRecord* w = Record(window)) w->userData = data;
}

WindowProcedure WindowTree::GetProcedure(WindowHandle window) const {
  const WindowRecord* w = Record(window);
  return w ? w->procedure : nullptr;
}

WindowProcedure WindowTree::SetProcedure(WindowHandle window, WindowProcedure procedure) {
  WindowRecord* w = OwnRecord(window);
  if (!w || procedure == nullptr) return nullptr;
  // The old procedure goes back to the caller, which needs it to pass on the messages it does not
  // handle.
  return std::exchange(w->procedure, procedure);
}

std::intptr_t WindowTree::SendMessage(WindowHandle window, Message& message) {
  const WindowRecord* w = Record(window);
  // A host's window recorded as a parent has no procedure of ours.
  if (!w || w->procedure == nullptr) return 0;
  // The procedure may destroy the window, so nothing of it is touched afterwards.
  const WindowProcedure procedure = w->procedure;
  return procedure(window, message);
}

void WindowTree::Invalidate(WindowHandle window, const RectI* rect, bool) {
  if (WindowRecord* w = OwnRecord(window)) w->update.Add(rect, w->Client());
}

void WindowTree::Validate(WindowHandle window, const RectI* rect) {
  if (WindowRecord* w = OwnRecord(window)) w->update.Remove(rect);
}

RectI WindowTree::GetUpdateRect(WindowHandle window) const {
  const WindowRecord* w = OwnRecord(window);
  return w ? w->update.Bounds() : RectI{};
}

void WindowTree::MoveFocus(WindowHandle window) {
  if (window == focus) return;
  // The focus changes before anyone is told, so a procedure that asks GetFocus while handling
  // FocusLost already sees the new window.
  const WindowHandle old = std::exchange(focus, window);
  if (old != WindowHandle::None) {
    Message lost;
    lost.kind = MessageKind::FocusLost;
    lost.source = window;
    SendMessage(old, lost);
  }
  // If focus goes from A to B and A's FocusLost handler moves it to C, the nested call has already
  // told B and C. Here focus is C, so B gets no late FocusGained.
  if (window != WindowHandle::None && focus == window) {
    Message gained;
    gained.kind = MessageKind::FocusGained;
    gained.source = old;
    SendMessage(window, gained);
  }
}

WindowHandle WindowTree::SendCreate(WindowHandle window, const WindowCreation& creation) {
  Message create;
  create.kind = MessageKind::Create;
  create.createParameter = creation.createParameter;
  if (SendMessage(window, create) == -1) {
    DestroyWindow(window);
    return WindowHandle::None;
  }
  // The procedure may have destroyed the window without answering -1, so the handle is checked
  // before it is returned.
  return IsWindow(window) ? window : WindowHandle::None;
}

std::intptr_t WindowTree::PlainDefault(WindowHandle window, Message& message) {
  const WindowRecord* w = OwnRecord(window);
  if (!w) return 0;
  switch (message.kind) {
  case MessageKind::Close:
    DestroyWindow(window);
    return 0;
  case MessageKind::Paint: {
    PaintSession session = BeginPaint(window);
    EndPaint(window, session);
    return 0;
  }
  case MessageKind::Wheel:
    // The wheel position is in screen coordinates, so the message can go up unchanged. A parent
    // without a procedure answers 0, which ends the climb.
    if (w->parent != WindowHandle::None) return SendMessage(w->parent, message);
    return 0;
  default:
    return 0;
  }
}

} // namespace korvel::window
