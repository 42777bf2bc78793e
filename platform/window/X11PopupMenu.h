#pragma once

// A popup menu on an X11 screen, drawn with cairo: one override-redirect window
// per open level, the pointer and keyboard grabbed by the first, so a click
// anywhere outside the menu dismisses it. Hovering or Right opens a submenu,
// Left or Escape closes one (Escape on the first level dismisses the menu),
// Up and Down move the highlight, Enter or a click chooses. Greyed, disabled,
// separator and submenu entries are never chosen. The menu also ends, unchosen,
// when its owner window is destroyed. Everything here runs on the ui
// thread.
//
// A level taller than the screen is as tall as the screen and scrolls: with the
// wheel, with the arrows at its ends (the pointer resting on one, or a click),
// and with the keyboard, which keeps the highlighted row in view (Page Up, Page
// Down, Home and End move by a page and to the ends). It opens with its ticked
// entry in view.

#include "platform/window/ModalTypes.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace korvel::window {

class X11Screen;

class X11PopupMenu {
public:
  // The layout at 96 dots per inch, in pixels; it grows with the screen's density.
  static constexpr int kRowHeight = 22;
  static constexpr int kSeparatorHeight = 9;
  static constexpr int kBorder = 1;
  static constexpr int kFontSize = 13;
  static constexpr int kScrollArrowHeight = 16; // each end of a level that scrolls
  static constexpr int kWheelRows = 3;          // rows one wheel notch scrolls
  static constexpr int kAutoScrollMs = 40;      // a step while the pointer rests on an arrow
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
    RectI rect;               // on the screen
    std::vector<int> rowTops; // in the level's content, which starts at 0
    int highlight = -1;
    int contentHeight = 0;
    int arrow = 0;      // height of each scroll arrow; 0 for a level that fits the screen
    int scroll = 0;     // content pixels above the view
    int autoScroll = 0; // -1 up, 1 down while the pointer rests on an arrow

    int ViewHeight() const { return rect.Height() - 2 * arrow; }
    int MaxScroll() const { return std::max(0, contentHeight - ViewHeight()); }
    // Window y of a content y, and back.
    int WindowY(int contentY) const { return contentY - scroll + arrow; }
    int ContentY(int windowY) const { return windowY - arrow + scroll; }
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
  void MoveHighlightTo(int row, int step);
  void ScrollBy(std::size_t level, int pixels);
  void ScrollIntoView(std::size_t level, int row);
  // -1 over the top arrow, 1 over the bottom one, 0 elsewhere (or no arrows).
  int ArrowAt(std::size_t level, PointI screenPoint) const;
  void SetAutoScroll(std::size_t level, int direction);
  void Paint(std::size_t level);
  void PaintArrows(cairo_t* cr, const Level& level) const;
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
