#pragma once

// A popup menu on an X11 screen, drawn with cairo: one override-redirect window
// per open level, the pointer and keyboard grabbed by the first, so a click
// anywhere outside the menu dismisses it. Hovering or Right opens a submenu,
// Left or Escape closes one (Escape on the first level dismisses the menu),
// Up and Down move the highlight, Enter or a click chooses. Greyed, disabled,
// separator and submenu entries are never chosen. The menu also ends, unchosen,
// when its owner window is destroyed. Everything here runs on the ui
// thread.

#include "platform/window/ModalTypes.h"
#include "platform/window/WindowSystem.h"

#include <optional>
#include <vector>

namespace korvel::window {

class X11Screen;

class X11PopupMenu {
public:
  // The layout at 96 dots per inch, in pixels; it grows with the screen's density.
  static constexpr int kRowHeight = 22;
  static constexpr int kSeparatorHeight = 9;
  static constexpr int kBorder = 1;
  static constexpr int kFontSize = 13;
  static constexpr const char* kWindowClass = "KorvelPopupMenu";

  X11PopupMenu(X11Screen& screen, const NativeMenu& menu, WindowHandle owner);
  ~X11PopupMenu();
  X11PopupMenu(const X11PopupMenu&) = delete;
  X11PopupMenu& operator=(const X11PopupMenu&) = delete;

  // Shows the menu with its top-left corner at `screenPoint` (moved to stay on the
  // screen) and returns the chosen entry's commandId once the user is done.
  std::optional<int> Track(PointI screenPoint);

private:
  struct Level {
    const std::vector<MenuEntry>* entries = nullptr;
    WindowHandle window = WindowHandle::None;
    RectI rect; // on the screen
    std::vector<int> rowTops;
    int highlight = -1;
  };

  static std::intptr_t Procedure(WindowHandle window, Message& message);
  std::intptr_t Handle(WindowHandle window, Message& message);
  void OpenLevel(const std::vector<MenuEntry>& entries, PointI at, const RectI* beside);
  void CloseLevelsAfter(std::size_t keep);
  void OpenSubmenuOf(std::size_t level);
  void OnPointer(const Message& message, PointI screenPoint);
  void OnKey(Key key);
  void Choose(std::size_t level, int row);
  void MoveHighlight(int step);
  void Paint(std::size_t level);
  bool GrabInput();
  int Scaled(double pixels) const;
  std::optional<std::pair<std::size_t, int>> RowAt(PointI screenPoint) const;
  bool Finished() const;

  X11Screen& screen;
  const NativeMenu& menu;
  WindowHandle owner;
  bool ownerWasWindow = false;
  std::vector<Level> levels;
  bool done = false;
  std::optional<int> result;
  bool pressedInside = false;
  bool draggedIn = false;
};

} // namespace korvel::window
