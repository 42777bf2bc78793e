#pragma once

// A single-line edit box drawn with cairo, for window systems that have none of
// their own (X11): the behaviour of the "EDIT" class. Text, caret and selection
// live here; the window, focus, clipboard and painting come from the window
// system it is given. Positions count characters (code points).
//
// Keys: typing replaces the selection; Backspace, Delete, Left, Right, Home, End
// (with Shift they extend the selection); Control with A selects all, C copies,
// X cuts, V pastes. A click places the caret, a drag selects, a double click
// selects all. Enter, Escape and Tab are left to whoever replaced the procedure,
// else they go to the parent as a KeyDown (a dialog's buttons answer them).
// Everything here runs on the ui thread.

#include "platform/window/WindowSystem.h"

#include <string>
#include <utility>

namespace korvel::window {

class DrawnEditBox {
public:
  DrawnEditBox(WindowHandle window, const std::string& text) : window(window) { SetText(text); }

  std::string Text() const;
  void SetText(const std::string& utf8);
  void SetLimit(int characters) { limit = characters > 0 ? characters : kDefaultLimit; }
  void SetSelection(int start, int end); // end -1: to the end
  // Sorted (start, end).
  std::pair<int, int> Selection() const;
  void SetFont(const FontDescription& description) { font = description; }

  std::intptr_t HandleMessage(WindowSystem& system, Message& message);

private:
  static constexpr int kDefaultLimit = 30000;
  static constexpr double kMargin = 2.0;

  void Paint(WindowSystem& system);
  void ReplaceSelection(std::u32string_view with);
  void MoveCaret(int to, bool extend);
  bool HandleKey(WindowSystem& system, Key key);
  void SelectFont(cairo_t* cr) const;
  // Where the text starts for the box's width, and the character nearest to x.
  double TextOrigin(cairo_t* cr, double boxWidth, std::uint32_t style) const;
  double AdvanceTo(cairo_t* cr, int characters) const;
  int CharacterAt(WindowSystem& system, int x) const;

  WindowHandle window;
  std::u32string text;
  int anchor = 0;
  int caret = 0;
  int limit = kDefaultLimit;
  FontDescription font;
  bool selecting = false;
};

} // namespace korvel::window
