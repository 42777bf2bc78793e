#pragma once

// The vocabulary of the window-system layer: handles, geometry, keys and the
// messages a window procedure receives. Backends (the headless screen now, an
// X11 one later) all speak it, so nothing above this folder depends on which
// backend runs.

#include <cstdint>
#include <string>

namespace korvel::window {

// A window of the current window system; None is the null window. Handles are
// never reused, so a handle kept past its window's destruction stays invalid.
enum class WindowHandle : std::uintptr_t { None = 0 };

// Hosts pass native windows around as untyped pointers.
inline void* ToNativePointer(WindowHandle window) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}
inline WindowHandle FromNativePointer(void* pointer) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(pointer));
}

struct PointI {
  int x = 0;
  int y = 0;
  bool operator==(const PointI&) const = default;
};

// Integer rectangle: left and top inside, right and bottom outside.
struct RectI {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(PointI p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const RectI&) const = default;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Window style bits.
namespace WindowStyle {
constexpr std::uint32_t Child = 1u << 0;    // placed inside its parent's client area
constexpr std::uint32_t Visible = 1u << 1;  // shown (hidden windows take no mouse input)
constexpr std::uint32_t MdiChild = 1u << 2; // a document window inside a multi-document frame
constexpr std::uint32_t Popup = 1u
                                << 3; // top-level, not placed or decorated by the desktop (menus)
// Edit-box text alignment; none of them means left.
constexpr std::uint32_t AlignCenter = 1u << 8;
constexpr std::uint32_t AlignRight = 1u << 9;
constexpr std::uint32_t AutoScroll = 1u << 10;
} // namespace WindowStyle

// Class style bits.
namespace ClassStyle {
// Two presses in quick succession deliver a DoubleClick message as the second press.
constexpr std::uint32_t DoubleClicks = 1u << 0;
} // namespace ClassStyle

// Key-state bits carried by mouse messages.
namespace KeyState {
constexpr std::uint32_t LeftButton = 1u << 0;
constexpr std::uint32_t RightButton = 1u << 1;
constexpr std::uint32_t MiddleButton = 1u << 2;
constexpr std::uint32_t Shift = 1u << 3;
constexpr std::uint32_t Control = 1u << 4;
} // namespace KeyState

enum class MouseButton { Left, Right, Middle };

// Keys of the keyboard. Digits and letters are contiguous ranges.
enum class Key : int {
  None = 0,
  Space,
  Enter,
  Escape,
  Backspace,
  Tab,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  Left,
  Right,
  Up,
  Down,
  Shift,
  Control,
  Alt,
  F1 = 40, // F1 to F12 follow in order
  F12 = F1 + 11,
  Digit0 = 60, // Digit0 to Digit9 follow in order
  Digit9 = Digit0 + 9,
  A = 80, // A to Z follow in order
  Z = A + 25,
};

// The key called `name`: "Space", "Enter", "Escape", "Backspace", "Tab", "Delete",
// "Insert", "Home", "End", "PageUp", "PageDown", "Left", "Right", "Up", "Down",
// "Shift", "Control", "Alt", "F1".."F12", "0".."9" or "A".."Z" (letters in either
// case). Key::None for anything else.
Key KeyFromName(const std::string& name);

enum class MessageKind {
  Create,       // createParameter is what CreateWindow was given; sent before CreateWindow returns
  Destroy,      // the window is about to go; its children are already gone
  Paint,        // the update region is not empty; use BeginPaint/EndPaint
  Close,        // a request to close; default processing destroys the window
  FocusGained,  // the window now has the keyboard focus
  FocusLost,    // the window lost the keyboard focus
  KeyDown,      // key
  KeyUp,        // key
  Character,    // character: one Unicode code point typed
  MouseMove,    // position (client), keyState
  ButtonDown,   // button, position (client), keyState
  ButtonUp,     // button, position (client), keyState
  DoubleClick,  // button, position (client), keyState
  Wheel,        // wheelDelta (120 per notch, positive away from the user), position (screen)
  Timer,        // timerId
  Command,      // commandId, notification, source
  ColorRequest, // an edit box (source) asks its parent for its colours; answer in the message
};

struct Message {
  MessageKind kind = MessageKind::Create;
  PointI position;
  std::uint32_t keyState = 0;
  MouseButton button = MouseButton::Left;
  Key key = Key::None;
  char32_t character = 0;
  int wheelDelta = 0;
  int timerId = 0;
  int commandId = 0;
  int notification = 0;
  void* createParameter = nullptr;
  WindowHandle source = WindowHandle::None;
  // ColorRequest answer: set answered and the two colours.
  bool answered = false;
  Rgb background;
  Rgb foreground;
};

// A window procedure. It returns a message-specific result (0 when nothing else
// is defined) and passes what it does not handle to the procedure it replaced or
// to WindowSystem::DefaultProcedure.
using WindowProcedure = std::intptr_t (*)(WindowHandle window, Message& message);

struct WindowClass {
  std::string name;
  WindowProcedure procedure = nullptr;
  std::uint32_t style = 0; // ClassStyle bits
};

struct WindowCreation {
  std::string className;
  std::string title; // the text of an edit box
  std::uint32_t style = 0;
  WindowHandle parent = WindowHandle::None;
  RectI bounds; // relative to the parent's client area (screen for top-level windows)
  void* createParameter = nullptr;
};

// Font of an edit box.
struct FontDescription {
  std::string family = "Sans";
  int height = 12; // pixels
  bool bold = false;
  bool italic = false;
};

} // namespace korvel::window
