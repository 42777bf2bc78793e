/*
 * Exchanges text with other X11 clients through the CLIPBOARD selection. `owned` holds a value
 * only while our window is taken to be the selection's owner: SetText fills it, and losing the
 * selection empties it. Events must be passed to HandleEvent, or other clients get no reply to
 * their pastes and a lost selection goes unnoticed. GetText returns our own text directly;
 * otherwise it asks the owner to store the text in `property` on our window and polls until the
 * notice arrives.
 */
#include "platform/window/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <poll.h>

namespace korvel::window {

X11Clipboard::X11Clipboard(Display* d, unsigned long w) : display(d), window(w) {
  // False makes the server create an atom that does not exist yet, so the atoms can be compared by
  // value later on.
  clipboard = XInternAtom(display, "CLIPBOARD", False);
  utf8String = XInternAtom(display, "UTF8_STRING", False);
  targets = XInternAtom(display, "TARGETS", False);
  text = XInternAtom(display, "TEXT", False);
  property = XInternAtom(display, "KORVEL_CLIPBOARD", False);
}

void X11Clipboard::SetText(const std::string& value) {
  owned = value;
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  // XSetSelectionOwner reports no failure, so asking for the owner is the way to learn whether the
  // claim held. If it did not, the text is dropped and GetText asks the real owner.
  if (XGetSelectionOwner(display, clipboard) != window) owned.reset();
}

bool X11Clipboard::HandleEvent(XEvent& event) {
  switch (event.type) {
  case SelectionRequest:
    Answer(event);
    return true;
  case SelectionClear:
    // Sent when another client takes a selection over. Only the loss of CLIPBOARD drops the text,
    // though the event counts as handled either way.
    if (event.xselectionclear.selection == clipboard) owned.reset();
    return true;
  case SelectionNotify:
    return true; // an answer that came after we stopped waiting
  default:
    return false;
  }
}

// Each request gets one SelectionNotify, even when it is refused, because the requestor waits for
// it. A property of 0 in the reply means refusal.
void X11Clipboard::Answer(XEvent& event) {
  const XSelectionRequestEvent& request = event.xselectionrequest;
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Old clients name no property: the target doubles as one.
  reply.property = request.property != 0 ? request.property : request.target;
  if (request.selection != clipboard || !owned) {
    reply.property = 0;
  } else if (request.target == targets) {
    // The list of formats we can deliver. Format 32 data is passed to Xlib as an array of longs,
    // which Atom matches, and the count below must equal the length of this array.
    const Atom offered[] = {targets, utf8String, XA_STRING, text};
    XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 4);
  } else if (request.target == utf8String || request.target == XA_STRING ||
             request.target == text) {
    // TEXT leaves the encoding to the owner, so the reply names UTF8_STRING as the actual type.
    const Atom type = request.target == XA_STRING ? XA_STRING : utf8String;
    XChangeProperty(display, request.requestor, reply.property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(owned->data()),
                    static_cast<int>(owned->size()));
  } else {
    reply.property = 0;
  }
  // Sent after the property is written, since the requestor reads the property as soon as this
  // event arrives.
  XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  XFlush(display);
}

std::optional<std::string> X11Clipboard::ReadProperty(unsigned long type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // Long enough for any text an edit box takes; larger transfers are not waited for.
  const long maxLongs = 1 << 16;
  // The length is in units of 4 bytes, so 65536 of them allow 262144 bytes. True deletes the
  // property once it has been read to its end.
  if (XGetWindowProperty(display, window, property, 0, maxLongs, True, AnyPropertyType, &actualType,
                         &format, &count, &remaining, &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> result;
  // Data of another type is rejected. An incremental transfer, for example, announces itself with
  // the type INCR and gives nullopt here.
  if (data != nullptr && format == 8 && actualType == type)
    result = std::string(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  return result;
}

std::optional<std::string> X11Clipboard::GetText() {
  if (owned) return owned;
  if (XGetSelectionOwner(display, clipboard) == 0) return std::nullopt;
  // STRING is tried only after the owner refused UTF8_STRING; silence ends the whole attempt. Each
  // try has its own 500 ms, so a late refusal followed by silence takes about a second.
  for (const Atom type : {utf8String, static_cast<Atom>(XA_STRING)}) {
    XConvertSelection(display, clipboard, type, property, window, CurrentTime);
    XFlush(display);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    bool answered = false;
    bool refused = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
      XEvent event;
      // Takes only this type of event for our window and leaves all others queued for the normal
      // event loop.
      if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
        answered = true;
        refused = event.xselection.property == 0;
        break;
      }
      // Someone may ask us for a selection meanwhile (ours is another one then).
      if (XCheckTypedEvent(display, SelectionRequest, &event)) {
        Answer(event);
        continue;
      }
      // Sleeps until the server sends something, but at most 10 ms, so the loop neither spins nor
      // overshoots the deadline by much.
      pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
      poll(&descriptor, 1, 10);
    }
    if (!answered) return std::nullopt;
    if (refused) continue;
    return ReadProperty(type);
  }
  return std::nullopt;
}

} // namespace korvel::window
