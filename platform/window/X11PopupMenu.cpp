/*
 * Runs a popup menu as a stack of windows: the first level comes from Track, and each further one
 * is a submenu opened from the level before it. Track opens the first level, grabs the input and
 * hands control to the screen's modal loop until Finished says so; the answer is what Choose left
 * in result. Window messages come back through Procedure to Handle, which turns pointer positions
 * into screen coordinates so that RowAt can find the level and row whichever window got the event.
 * Opening a level can move the elements of levels, so a reference into it must not be used after
 * OpenLevel or OpenSubmenuOf.
 */
#include "platform/window/X11PopupMenu.h"

#include "platform/window/X11Screen.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <thread>

#undef None

namespace korvel::window {

namespace {

constexpr Rgb kBackground{242, 242, 242};
constexpr Rgb kText{26, 26, 26};
constexpr Rgb kGreyedText{140, 140, 140};
constexpr Rgb kHighlight{58, 110, 165};
constexpr Rgb kHighlightText{255, 255, 255};
constexpr Rgb kFrame{128, 128, 128};
// Tested as a pair of bits: either one greys the text, keeps a submenu shut and makes Choose
// refuse the entry.
constexpr unsigned kUnavailable = MenuFlags::Greyed | MenuFlags::Disabled;
// Columns at 96 dpi: the check mark's on the left, the submenu arrow's on the right.
constexpr int kCheckColumn = 24;
constexpr int kArrowColumn = 24;
constexpr int kMinimumWidth = 120;
// A grab can fail while the server still maps the window or another client holds one.
constexpr int kGrabAttempts = 20;
// One id does for every level because the timer is set on the level's own window.
constexpr int kAutoScrollTimer = 1;

void SetColor(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// Greyed and disabled entries count as selectable: the highlight may rest on them, and Choose is
// what turns them down.
bool Selectable(const MenuEntry& entry) {
  return !(entry.flags & MenuFlags::Separator);
}

} // namespace

// The menu is held by reference and each Level points into its entry vectors, so it must outlive
// this object and stay unchanged while levels are open.
X11PopupMenu::X11PopupMenu(X11Screen& s, const NativeMenu& m, WindowHandle o)
    : screen(s), menu(m), owner(o) {
  // Noted now so that Finished can tell an owner that has gone from one that was no window to
  // begin with; the latter must not end the menu at once.
  ownerWasWindow = screen.IsWindow(owner);
  if (!screen.IsClassRegistered(kWindowClass))
    screen.RegisterClass({kWindowClass, &X11PopupMenu::Procedure, 0});
}

// Submenus go first, then the first level, which CloseLevelsAfter(0) keeps. The class is
// unregistered only after its windows are destroyed, and the flush sends the ungrabs without
// waiting for a later Xlib call to do it.
X11PopupMenu::~X11PopupMenu() {
  Display* display = screen.XDisplay();
  XUngrabPointer(display, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  CloseLevelsAfter(0);
  if (!levels.empty()) screen.DestroyWindow(levels.front().window);
  levels.clear();
  screen.UnregisterClass(kWindowClass);
  XFlush(display);
}

// Rounds to the nearest pixel, halves away from zero: at a scale of 1.5 a row of 22 becomes 33 and
// a separator of 9 (13.5) becomes 14. Sums of scaled values are used for positions, so rows meet
// without gaps.
int X11PopupMenu::Scaled(double pixels) const {
  return static_cast<int>(std::lround(pixels * screen.Scale()));
}

std::intptr_t X11PopupMenu::Procedure(WindowHandle window, Message& message) {
  WindowSystem* system = CurrentWindowSystem();
  auto* self = reinterpret_cast<X11PopupMenu*>(system->GetUserData(window));
  // OpenLevel stores the pointer only after CreateWindow has returned; a message that finds none
  // yet gets the default handling.
  if (self == nullptr) return system->DefaultProcedure(window, message);
  return self->Handle(window, message);
}

std::optional<int> X11PopupMenu::Track(PointI screenPoint) {
  OpenLevel(menu.entries, screenPoint, nullptr);
  // No window could be made, so there is nothing to grab for or wait on.
  if (levels.empty()) return std::nullopt;
  GrabInput();
  screen.RunModal({levels.front().window}, [this] { return Finished(); });
  return result;
}

// True after a choice or a dismissal, when the first level's window is gone, or when an owner that
// was a window at the start no longer is one. Only Choose sets result, so the other endings return
// no value from Track.
bool X11PopupMenu::Finished() const {
  if (done || levels.empty() || !screen.IsWindow(levels.front().window)) return true;
  return ownerWasWindow && !screen.IsWindow(owner);
}

// Tries up to 20 times, 10 ms apart, so it can block for about 200 ms. Both grabs are asked for
// again on each attempt; asking for one this client already holds succeeds. If only one is
// obtained it stays held until the destructor releases it.
bool X11PopupMenu::GrabInput() {
  Display* display = screen.XDisplay();
  const auto window = static_cast<XId>(levels.front().window);
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    // The server handles the requests sent so far, among them the one that maps the window, before
    // the grab is tried; a grab on a window that is not viewable is refused.
    XSync(display, False);
    // With owner_events False, pointer events are reported relative to the first level's window
    // even when the pointer is over a submenu. Handle relies on this when it converts positions.
    const bool pointer = XGrabPointer(display, window, False, mask, GrabModeAsync, GrabModeAsync, 0,
                                      0, CurrentTime) == GrabSuccess;
    const bool keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    if (pointer && keyboard) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void X11PopupMenu::OpenLevel(const std::vector<MenuEntry>& entries, PointI at,
                             const RectI* beside) {
  // Measures the entries with the menu's font.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize * screen.Scale());
  double textWidth = 0.0;
  Level level;
  level.entries = &entries;
  int y = Scaled(kBorder);
  for (const MenuEntry& entry : entries) {
    // rowTops gets one value per entry and one more for the end, so row r spans rowTops[r] to
    // rowTops[r + 1]. At scale 1 an entry, a separator and an entry give 1, 23, 32, 54, and a
    // content height of 55 with the lower border.
    level.rowTops.push_back(y);
    if (entry.flags & MenuFlags::Separator) {
      y += Scaled(kSeparatorHeight);
      continue;
    }
    cairo_text_extents_t extents;
    cairo_text_extents(cr, entry.text.c_str(), &extents);
    textWidth = std::max(textWidth, extents.x_advance);
    y += Scaled(kRowHeight);
  }
  level.rowTops.push_back(y);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  const int screenWidth = screen.ScreenWidth();
  const int screenHeight = screen.ScreenHeight();
  const int width = std::min(
      screenWidth, std::max(Scaled(kMinimumWidth), static_cast<int>(std::ceil(textWidth)) +
                                                       Scaled(kCheckColumn + kArrowColumn)));
  // A level taller than the screen (X cannot even make a window past 32767 pixels) takes the
  // screen's height and scrolls.
  level.contentHeight = y + Scaled(kBorder);
  int height = level.contentHeight;
  if (height > screenHeight) {
    height = screenHeight;
    level.arrow = Scaled(kScrollArrowHeight);
  }

  // On the screen: a first level that would leave it at the bottom opens above the point;
  // a submenu that would leave it at the right opens on the left of its parent.
  PointI origin = at;
  // With a screen 1000 wide, a parent from 700 to 850 and a submenu 200 wide, x is 848 and the
  // right edge would be 1048, so the submenu starts at 700 - 200 = 500. The clamps below catch
  // what still does not fit.
  if (beside != nullptr && origin.x + width > screenWidth) origin.x = beside->left - width;
  if (beside == nullptr && origin.y + height > screenHeight) origin.y = at.y - height;
  origin.x = std::clamp(origin.x, 0, std::max(0, screenWidth - width));
  origin.y = std::clamp(origin.y, 0, std::max(0, screenHeight - height));
  level.rect = {origin.x, origin.y, origin.x + width, origin.y + height};
  // The ticked entry (the current preset of a long list) opens in view, in the middle.
  const auto ticked = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) {
    return (e.flags & MenuFlags::Checked) && Selectable(e);
  });
  if (level.arrow > 0 && ticked != entries.end()) {
    const int top = level.rowTops[static_cast<std::size_t>(ticked - entries.begin())];
    // ViewHeight and MaxScroll read rect and arrow, so both must be set before this. With a view
    // of 736 pixels, a ticked row at 1000 gives a scroll of 632, less if the content ends sooner.
    level.scroll = std::clamp(top - level.ViewHeight() / 2, 0, level.MaxScroll());
  }

  WindowCreation creation;
  creation.className = kWindowClass;
  creation.title = "menu";
  creation.style = WindowStyle::Popup | WindowStyle::Visible;
  creation.bounds = level.rect;
  level.window = screen.CreateWindow(creation);
  // A level without a window never enters levels; Track and the Right key see that from the size
  // of levels.
  if (level.window == WindowHandle::None) return;
  screen.SetUserData(level.window, reinterpret_cast<std::intptr_t>(this));
  XRaiseWindow(screen.XDisplay(), static_cast<XId>(level.window));
  levels.push_back(level);
  // A submenu joins the running menu's windows; the first level starts that set.
  if (levels.size() > 1) {
    if (std::vector<WindowHandle>* modal = screen.ModalWindows()) modal->push_back(level.window);
  }
}

// keep is the index of the last level that stays, so 0 leaves the first level open. The level
// leaves levels and the modal set before its window is destroyed, so a message sent during the
// destruction finds no level in Handle.
void X11PopupMenu::CloseLevelsAfter(std::size_t keep) {
  while (levels.size() > keep + 1) {
    const WindowHandle window = levels.back().window;
    levels.pop_back();
    if (std::vector<WindowHandle>* modal = screen.ModalWindows()) std::erase(*modal, window);
    screen.DestroyWindow(window);
  }
}

void X11PopupMenu::OpenSubmenuOf(std::size_t index) {
  // Done before the checks below, so moving to an entry without a submenu also closes the one
  // opened from another row.
  CloseLevelsAfter(index);
  const Level& level = levels[index];
  if (level.highlight < 0) return;
  const MenuEntry& entry = (*level.entries)[static_cast<std::size_t>(level.highlight)];
  if (!entry.hasSubmenu || entry.submenu.empty() || (entry.flags & kUnavailable)) return;
  // Copied, not referenced: OpenLevel appends to levels, which may move the parent's Level while
  // the rectangle is still being read.
  const RectI parentRect = level.rect;
  // Overlaps the parent by two scaled pixels and starts one border higher, so the submenu's first
  // row lines up with the parent's row. At scale 1, a parent at 100 with the row at content 23
  // gives 122, and the first row starts at 123.
  const PointI at{parentRect.right - Scaled(2),
                  parentRect.top +
                      level.WindowY(level.rowTops[static_cast<std::size_t>(level.highlight)]) -
                      Scaled(kBorder)};
  OpenLevel(entry.submenu, at, &parentRect);
}

// Looks from the last level back, since a submenu lies over its parent's edge. No value means
// outside the menu, which OnPointer takes as a dismissal; a row of -1 means inside a level but on
// an arrow or border, which is not.
std::optional<std::pair<std::size_t, int>> X11PopupMenu::RowAt(PointI p) const {
  for (std::size_t i = levels.size(); i-- > 0;) {
    const Level& level = levels[i];
    if (!level.rect.Contains(p)) continue;
    const int windowY = p.y - level.rect.top;
    if (windowY < level.arrow || windowY >= level.rect.Height() - level.arrow)
      return std::pair{i, -1};
    const int y = level.ContentY(windowY);
    // rowTops ascend; the row is the last one starting at or above y.
    const auto next = std::upper_bound(level.rowTops.begin(), level.rowTops.end(), y);
    // With rowTops 1, 23, 32, 54, a y of 25 finds 32 and yields row 1. A y of 0 lies on the upper
    // border and 54 on the lower one, and neither is a row.
    if (next == level.rowTops.begin() || next == level.rowTops.end()) return std::pair{i, -1};
    return std::pair{i, static_cast<int>(next - level.rowTops.begin()) - 1};
  }
  return std::nullopt;
}

void X11PopupMenu::Choose(std::size_t index, int row) {
  if (row < 0) return;
  const MenuEntry& entry = (*levels[index].entries)[static_cast<std::size_t>(row)];
  // The menu stays open when such an entry is clicked.
  if (entry.hasSubmenu || (entry.flags & (kUnavailable | MenuFlags::Separator))) return;
  result = entry.commandId;
  done = true;
}

void X11PopupMenu::OnPointer(const Message& message, PointI p) {
  const auto hit = RowAt(p);
  switch (message.kind) {
  case MessageKind::ButtonDown:
  // The second press of a quick pair comes as a DoubleClick and must count as a press, or its
  // release would choose nothing.
  case MessageKind::DoubleClick:
    if (!hit) {
      done = true; // a click outside the menu
      return;
    }
    if (const int arrow = ArrowAt(hit->first, p); arrow != 0)
      ScrollBy(hit->first, arrow * Scaled(kRowHeight));
    pressedInside = true;
    return;
  case MessageKind::ButtonUp:
    // The button that opened the menu may still be down when it appears. Its release chooses only
    // if the pointer was dragged onto a row meanwhile, so a plain click that opens the menu does
    // not also pick an entry.
    if (hit && (pressedInside || draggedIn)) Choose(hit->first, hit->second);
    pressedInside = false;
    return;
  case MessageKind::MouseMove: {
    // Runs before the row checks because an arrow reports row -1. Levels the pointer is not over
    // get 0, which stops a timer left running there.
    for (std::size_t i = 0; i < levels.size(); ++i)
      SetAutoScroll(i, hit && hit->first == i ? ArrowAt(i, p) : 0);
    if (!hit || hit->second < 0) return;
    Level& level = levels[hit->first];
    if (!Selectable((*level.entries)[static_cast<std::size_t>(hit->second)])) return;
    if (message.keyState & KeyState::LeftButton) draggedIn = true;
    // The pointer moved within the row whose submenu is open; going on would close and reopen it
    // at every motion.
    if (level.highlight == hit->second && levels.size() > hit->first + 1) return;
    if (level.highlight != hit->second) {
      level.highlight = hit->second;
      screen.Invalidate(level.window, nullptr, false);
    }
    OpenSubmenuOf(hit->first);
    return;
  }
  default:
    return;
  }
}

void X11PopupMenu::MoveHighlight(int step) {
  Level& level = levels.back();
  const int count = static_cast<int>(level.entries->size());
  int row = level.highlight;
  for (int tries = 0; tries < count; ++tries) {
    // With no highlight yet, Down starts at the first row and Up at the last. Otherwise it wraps:
    // in five rows, Up from row 0 gives (0 - 1 + 5) % 5 = 4. The count of tries bounds the search
    // over separators.
    row = row < 0 ? (step > 0 ? 0 : count - 1) : (row + step + count) % count;
    if (Selectable((*level.entries)[static_cast<std::size_t>(row)])) break;
  }
  level.highlight = row;
  ScrollIntoView(levels.size() - 1, row);
  screen.Invalidate(level.window, nullptr, false);
}

// The first selectable row from `row` on in the direction of `step`, without wrapping.
void X11PopupMenu::MoveHighlightTo(int row, int step) {
  Level& level = levels.back();
  const int count = static_cast<int>(level.entries->size());
  for (row = std::clamp(row, 0, count - 1); row >= 0 && row < count; row += step) {
    if (Selectable((*level.entries)[static_cast<std::size_t>(row)])) break;
  }
  // Only separators lay that way, so the highlight stays where it was.
  if (row < 0 || row >= count) return;
  level.highlight = row;
  ScrollIntoView(levels.size() - 1, row);
  screen.Invalidate(level.window, nullptr, false);
}

void X11PopupMenu::ScrollBy(std::size_t index, int pixels) {
  Level& level = levels[index];
  // For a level that fits the screen MaxScroll is 0, so the scroll stays 0 and the wheel has no
  // effect. At either end nothing changes and the submenus stay open.
  const int scroll = std::clamp(level.scroll + pixels, 0, level.MaxScroll());
  if (scroll == level.scroll) return;
  level.scroll = scroll;
  // A submenu stays beside the row that opened it; once that row moves it closes.
  CloseLevelsAfter(index);
  screen.Invalidate(level.window, nullptr, false);
}

void X11PopupMenu::ScrollIntoView(std::size_t index, int row) {
  Level& level = levels[index];
  if (level.arrow == 0 || row < 0) return;
  const int top = level.rowTops[static_cast<std::size_t>(row)];
  const int bottom = level.rowTops[static_cast<std::size_t>(row) + 1];
  // The second check reads the scroll the first one may have changed. With a view of 300 and a
  // scroll of 0, a row from 310 to 332 scrolls by 32, just enough to show its bottom edge.
  if (top < level.scroll) ScrollBy(index, top - level.scroll);
  if (bottom > level.scroll + level.ViewHeight())
    ScrollBy(index, bottom - level.scroll - level.ViewHeight());
}

int X11PopupMenu::ArrowAt(std::size_t index, PointI p) const {
  const Level& level = levels[index];
  if (level.arrow == 0 || !level.rect.Contains(p)) return 0;
  const int windowY = p.y - level.rect.top;
  if (windowY < level.arrow) return -1;
  return windowY >= level.rect.Height() - level.arrow ? 1 : 0;
}

void X11PopupMenu::SetAutoScroll(std::size_t index, int direction) {
  Level& level = levels[index];
  // Pointer motion calls this again and again; the timer is touched only when the direction
  // changes.
  if (level.autoScroll == direction) return;
  level.autoScroll = direction;
  if (direction != 0)
    screen.SetTimer(level.window, kAutoScrollTimer, kAutoScrollMs);
  else
    screen.KillTimer(level.window, kAutoScrollTimer);
}

void X11PopupMenu::OnKey(Key key) {
  Level& level = levels.back();
  const std::size_t index = levels.size() - 1;
  switch (key) {
  case Key::Up:
    MoveHighlight(-1);
    return;
  case Key::Down:
    MoveHighlight(1);
    return;
  case Key::Home:
    MoveHighlightTo(0, 1);
    return;
  case Key::End:
    MoveHighlightTo(static_cast<int>(level.entries->size()) - 1, -1);
    return;
  case Key::PageUp:
  case Key::PageDown: {
    // One row less than a full view, so a row of the old page stays visible: a view of 736 with
    // rows of 22 moves by 33 - 1 = 32. A target past either end is clamped in MoveHighlightTo.
    const int page = std::max(1, level.ViewHeight() / Scaled(kRowHeight) - 1);
    const int step = key == Key::PageDown ? 1 : -1;
    MoveHighlightTo(std::max(0, level.highlight) + step * page, step);
    return;
  }
  case Key::Right:
    OpenSubmenuOf(index);
    // Grown only if a submenu really opened. MoveHighlight then works on that new last level and
    // picks its first selectable row; level may no longer be valid here.
    if (levels.size() > index + 1) {
      MoveHighlight(1);
    }
    return;
  case Key::Left:
    // Keeping index - 1 closes just the last level. The test also keeps the unsigned index from
    // wrapping below 0 on the first level.
    if (index > 0) CloseLevelsAfter(index - 1);
    return;
  case Key::Escape:
    if (index > 0)
      CloseLevelsAfter(index - 1);
    else
      done = true;
    return;
  case Key::Enter:
  case Key::Space:
    if (level.highlight < 0) return;
    if ((*level.entries)[static_cast<std::size_t>(level.highlight)].hasSubmenu) {
      OnKey(Key::Right);
      return;
    }
    Choose(index, level.highlight);
    return;
  default:
    return;
  }
}

std::intptr_t X11PopupMenu::Handle(WindowHandle window, Message& message) {
  const auto level = std::find_if(levels.begin(), levels.end(),
                                  [window](const Level& l) { return l.window == window; });
  switch (message.kind) {
  case MessageKind::Paint:
    if (level != levels.end()) Paint(static_cast<std::size_t>(level - levels.begin()));
    return 0;
  case MessageKind::MouseMove:
  case MessageKind::ButtonDown:
  case MessageKind::ButtonUp:
  case MessageKind::DoubleClick:
    // Grabbed events arrive at the first level in its coordinates; without the grab each
    // level gets its own.
    if (level != levels.end()) {
      // With the first level at x 600, a grabbed event at 240 becomes 840 on the screen, which may
      // well lie in a submenu; RowAt decides.
      OnPointer(message,
                {message.position.x + level->rect.left, message.position.y + level->rect.top});
    }
    return 0;
  case MessageKind::KeyDown:
    if (!levels.empty()) OnKey(message.key);
    return 0;
  case MessageKind::Wheel:
    // The position is on the screen already; the level under the pointer scrolls, else the
    // last one opened.
    if (!levels.empty()) {
      const auto hit = RowAt(message.position);
      // A delta of 120 at scale 1 gives -1 * 3 * 22 = -66, towards the start of the content.
      ScrollBy(hit ? hit->first : levels.size() - 1,
               -message.wheelDelta / 120 * kWheelRows * Scaled(kRowHeight));
    }
    return 0;
  case MessageKind::Timer:
    if (level != levels.end() && message.timerId == kAutoScrollTimer && level->autoScroll != 0)
      ScrollBy(static_cast<std::size_t>(level - levels.begin()),
               level->autoScroll * Scaled(kRowHeight) / 2);
    return 0;
  case MessageKind::Destroy:
    // Nothing to do here: Finished asks the screen whether the first window still exists.
    return 0;
  default:
    return screen.DefaultProcedure(window, message);
  }
}

// Triangles at both ends of a level that scrolls, grey where it cannot scroll further.
void X11PopupMenu::PaintArrows(cairo_t* cr, const Level& level) const {
  const double width = level.rect.Width();
  const double border = Scaled(kBorder);
  const double s = screen.Scale();
  for (const int direction : {-1, 1}) {
    // Each strip leaves the frame's border free. The sign of direction also flips the triangle:
    // its base lies on one side of the middle and its tip on the other, up for -1 and down for 1.
    const double top = direction < 0 ? border : level.rect.Height() - level.arrow;
    const double height = level.arrow - border;
    SetColor(cr, kBackground);
    cairo_rectangle(cr, border, top, width - 2 * border, height);
    cairo_fill(cr);
    const bool possible = direction < 0 ? level.scroll > 0 : level.scroll < level.MaxScroll();
    SetColor(cr, possible ? kText : kGreyedText);
    const double middle = top + height / 2;
    cairo_move_to(cr, width / 2 - 5 * s, middle - direction * 3 * s);
    cairo_line_to(cr, width / 2 + 5 * s, middle - direction * 3 * s);
    cairo_line_to(cr, width / 2, middle + direction * 3 * s);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

void X11PopupMenu::Paint(std::size_t index) {
  const Level& level = levels[index];
  PaintSession session = screen.BeginPaint(level.window);
  if (session.surface == nullptr) return;
  cairo_t* cr = cairo_create(session.surface);
  const double width = level.rect.Width();
  const double height = level.rect.Height();
  // The whole window takes the frame's colour first; the background drawn inside it leaves the
  // border showing.
  SetColor(cr, kFrame);
  cairo_paint(cr);
  const double border = Scaled(kBorder);
  SetColor(cr, kBackground);
  cairo_rectangle(cr, border, border, width - 2 * border, height - 2 * border);
  cairo_fill(cr);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize * screen.Scale());
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  // Only the rows in view are drawn, inside the view.
  cairo_save(cr);
  cairo_rectangle(cr, 0, level.arrow, width, level.ViewHeight());
  cairo_clip(cr);
  const auto firstInView =
      std::upper_bound(level.rowTops.begin(), level.rowTops.end(), level.scroll);
  // The last row that starts at or above the scroll, which may be partly cut off by the clip. At
  // scroll 0 the first row starts at 1, below it, so the search returns the beginning and row 0 is
  // used.
  const std::size_t first =
      firstInView == level.rowTops.begin() ? 0 : (firstInView - level.rowTops.begin()) - 1;
  for (std::size_t row = first; row < level.entries->size(); ++row) {
    const MenuEntry& entry = (*level.entries)[row];
    if (level.rowTops[row] >= level.scroll + level.ViewHeight()) break;
    const double top = level.WindowY(level.rowTops[row]);
    const double rowHeight = level.rowTops[row + 1] - level.rowTops[row];
    if (entry.flags & MenuFlags::Separator) {
      SetColor(cr, kFrame);
      cairo_rectangle(cr, Scaled(4), std::floor(top + rowHeight / 2), width - Scaled(8), 1);
      cairo_fill(cr);
      continue;
    }
    const bool highlighted = static_cast<int>(row) == level.highlight;
    if (highlighted) {
      SetColor(cr, kHighlight);
      cairo_rectangle(cr, border, top, width - 2 * border, rowHeight);
      cairo_fill(cr);
    }
    // Unavailable is tested first, so a highlighted greyed entry keeps its grey text on the
    // highlight colour.
    const Rgb text = (entry.flags & kUnavailable) ? kGreyedText
                     : highlighted                ? kHighlightText
                                                  : kText;
    SetColor(cr, text);
    const double middle = top + rowHeight / 2;
    // Centres the font's ascent and descent on the row and rounds the baseline to a whole pixel:
    // middle 12, ascent 12 and descent 3 give 16.5, so 17.
    cairo_move_to(cr, Scaled(kCheckColumn), std::round(middle + (font.ascent - font.descent) / 2));
    cairo_show_text(cr, entry.text.c_str());
    const double s = screen.Scale();
    if (entry.flags & MenuFlags::Checked) {
      cairo_set_line_width(cr, 2.0 * s);
      cairo_move_to(cr, 7 * s, middle);
      cairo_line_to(cr, 10 * s, middle + 3 * s);
      cairo_line_to(cr, 16 * s, middle - 4 * s);
      cairo_stroke(cr);
    }
    if (entry.hasSubmenu) {
      cairo_move_to(cr, width - 14 * s, middle - 4 * s);
      cairo_line_to(cr, width - 10 * s, middle);
      cairo_line_to(cr, width - 14 * s, middle + 4 * s);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  // Lifts the clip to the view; the arrows lie outside it and would otherwise not appear.
  cairo_restore(cr);
  if (level.arrow > 0) PaintArrows(cr, level);
  // The context is released before EndPaint takes the session, so no drawing is left open on its
  // surface.
  cairo_destroy(cr);
  screen.EndPaint(level.window, session);
}

} // namespace korvel::window
