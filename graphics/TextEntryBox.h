#pragma once

// The text entry box of an editor window: a child edit window over a control, opened from a
// right click or a double click on it. Enter, the box losing the focus or a click on the editor
// commits it; Escape, the wheel, or a click on the editor after the box regained the focus
// cancels it. The outcome is applied at the editor's next redraw tick (Complete). A committed
// number is read in the unit the control's read-out showed when the box opened (Hz or kHz), or
// in the other one where only that puts it in range (ParseParameterText). The control under the box
// is painted once with the box counted as open (Control()), so it can leave out the read-out the
// box stands over.

#include "graphics/Rect.h"
#include "graphics/TextStyle.h"
#include "platform/window/WindowSystem.h"

#include <cstdint>
#include <string>

class IControl;
class IPlugParameter;

class TextEntryBox {
public:
  enum State : int {
    kIdle = 0,
    kFocused = 1,   // the open box regained the keyboard focus
    kRepainted = 2, // the editor was repainted around the open box
    kCancel = 3,
    kCommit = 4,
  };

  static constexpr int kControlId = 99;
  static constexpr std::intptr_t kMarker = 0xdeadf00b;
  static constexpr int kMaxRead = 31;

  // Opens the box over `rect` (its height less `heightTrim`) as a child of `owner`, with
  // `procedure` in front of the edit window's own; `procedure` hands the box's messages to
  // HandleMessage. Nothing opens while a box is open; when the edit window cannot be made,
  // the control is only marked dirty.
  void Open(korvel::window::WindowSystem& ws, korvel::window::WindowHandle owner, IControl& control,
            const TextStyle& style, const Rect& rect, double heightTrim, const char* initialText,
            IPlugParameter* param, korvel::window::WindowProcedure procedure);
  // The box's own messages: keys, characters (a number parameter's box takes only what a
  // number may hold) and focus changes.
  std::intptr_t HandleMessage(korvel::window::WindowHandle box, korvel::window::Message& message);
  // The editor's answer to the edit window's colour request: the control's entry colours.
  std::intptr_t AnswerColorRequest(korvel::window::Message& message) const;
  // Applies a requested commit or cancel and closes the box; any other state returns to idle.
  void Complete();
  // Drops the box without applying it: the editor window and its children are gone.
  void Forget();

  void RequestCommit() { state = kCommit; }
  // Also while no box is open; opening a box starts it idle again.
  void RequestCancel() { state = kCancel; }
  void NoteRepainted() { state = kRepainted; }

  bool IsOpen() const { return window != korvel::window::WindowHandle::None; }
  State GetState() const { return state; }
  korvel::window::WindowHandle Window() const { return window; }
  // The control the box is open over, and while the control is painted before it opens.
  IControl* Control() const { return control; }

private:
  void Commit();
  void Close();

  State state = kIdle;
  korvel::window::WindowSystem* ws = nullptr;
  korvel::window::WindowHandle owner = korvel::window::WindowHandle::None;
  korvel::window::WindowHandle window = korvel::window::WindowHandle::None;
  IControl* control = nullptr;
  IPlugParameter* param = nullptr;
  // What the box opened with, and the plain value it showed: an unchanged text commits nothing,
  // and a typed number is read in the unit the read-out showed then.
  std::string initialText;
  double shownValue = 0.0;
  korvel::window::WindowProcedure defaultProcedure = nullptr;
};
