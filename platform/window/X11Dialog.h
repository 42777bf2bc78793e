#pragma once

// The message box and the file-name dialog on an X11 screen: a small top-level
// window of ours (owned by the editor's window, so it stays above it) with lines
// of text, an optional one-line text field and a row of buttons, drawn with
// cairo. Enter presses the focused button (the first one while the field has
// the focus), Escape and the window manager's close button cancel, Tab moves
// between the field and the buttons. While one is open it handles its own
// events in a loop of its own, and the editor takes no input. Everything here
// runs on the ui thread.

#include "platform/window/ModalTypes.h"
#include "platform/window/WindowSystem.h"

#include <optional>
#include <string>
#include <vector>

namespace korvel::window {

class X11Screen;

class X11Dialog {
public:
  static constexpr const char* kWindowClass = "KorvelDialog";

  // A message box of `type` (MessageBoxType); returns a MessageBoxResult. The
  // close button gives OK for a box with only OK, No for Yes/No, else Cancel.
  static int AskMessage(X11Screen& screen, WindowHandle owner, const std::string& text,
                        const std::string& caption, int type);
  // A name typed into a field; relative names are taken in the request's initial
  // folder, the default extension is added to a saved name without one, and the
  // request's checks (folder or file must exist, overwrite prompt) are made
  // before the dialog closes. nullopt when cancelled.
  static std::optional<std::string> AskFileName(X11Screen& screen,
                                                const FileDialogRequest& request);

private:
  struct Button {
    std::string label;
    int result = 0;
    RectI rect;
  };

  X11Dialog(X11Screen& screen, WindowHandle owner, std::string caption, const std::string& text,
            std::vector<Button> buttons, int cancelResult, const std::string* field);
  ~X11Dialog();
  X11Dialog(const X11Dialog&) = delete;
  X11Dialog& operator=(const X11Dialog&) = delete;

  // Shows the dialog and returns the result of the button pressed.
  int Run();
  std::string FieldText() const;

  static std::intptr_t Procedure(WindowHandle window, Message& message);
  std::intptr_t Handle(Message& message);
  void Layout(const std::string& text, bool withField);
  void Paint();
  void Press(int button);
  void MoveFocus(int step);
  int Scaled(double pixels) const;

  X11Screen& screen;
  WindowHandle owner;
  bool ownerWasWindow = false;
  std::string caption;
  std::vector<std::string> lines;
  std::vector<Button> buttons;
  int cancelResult;
  WindowHandle window = WindowHandle::None;
  WindowHandle field = WindowHandle::None;
  RectI fieldRect;
  int width = 0;
  int height = 0;
  int focusedButton = 0; // -1 while the field has the focus
  int pressedButton = -1;
  std::optional<int> result;
  WindowHandle previousFocus = WindowHandle::None;
};

} // namespace korvel::window
