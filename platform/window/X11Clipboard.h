#pragma once

// The CLIPBOARD selection for one X11 screen. Copying makes the screen's hidden
// window the owner and answers other clients' requests from the kept text; pasting
// asks the owner for UTF8_STRING (STRING when it has no UTF-8) and waits a short
// while for the answer, handling nothing but selection traffic meanwhile.
// Everything here runs on the ui thread.

#include <optional>
#include <string>

struct _XDisplay;
union _XEvent;

namespace korvel::window {

class X11Clipboard {
public:
  X11Clipboard(_XDisplay* display, unsigned long window);

  void SetText(const std::string& text);
  std::optional<std::string> GetText();
  // Handles selection events; false for any other event.
  bool HandleEvent(_XEvent& event);

private:
  static constexpr int kWaitMilliseconds = 500;
  // Answers a request for our selection.
  void Answer(_XEvent& event);
  std::optional<std::string> ReadProperty(unsigned long type);

  _XDisplay* display;
  unsigned long window;
  unsigned long clipboard, utf8String, targets, text, property;
  std::optional<std::string> owned;
};

} // namespace korvel::window
