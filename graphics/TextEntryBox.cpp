#include "graphics/TextEntryBox.h"

#include "IPlug/IPlugParameter.h"
#include "IPlug/ParameterText.h"
#include "graphics/IControl.h"
#include "graphics/WindowConversions.h"
#include "platform/window/Utf8.h"

namespace kw = korvel::window;

namespace {

// Judges one character without the text around it, so "1-2" passes for an Int; Commit then reads
// the leading 1.
bool AcceptsCharacter(ParameterKind kind, char32_t c) {
  const bool digitOrSign = (c >= U'0' && c <= U'9') || c == U'+' || c == U'-';
  switch (kind) {
  case ParameterKind::Bool:
  case ParameterKind::Int:
  case ParameterKind::Enum:
    return digitOrSign;
  case ParameterKind::Double:
    return digitOrSign || c == U'.';
  default:
    return true;
  }
}

} // namespace

void TextEntryBox::Open(kw::WindowSystem& system, kw::WindowHandle ownerWindow, IControl& entered,
                        const TextStyle& style, const Rect& rect, double heightTrim,
                        const char* text, IPlugParameter* enteredParam,
                        kw::WindowProcedure procedure) {
  if (IsOpen()) return;
  std::uint32_t editStyle =
      kw::WindowStyle::Child | kw::WindowStyle::Visible | kw::WindowStyle::AutoScroll;
  if (style.align == TextStyle::kAlignRight) {
    editStyle |= kw::WindowStyle::AlignRight;
  } else if (style.align != TextStyle::kAlignLeft) {
    editStyle |= kw::WindowStyle::AlignCenter;
  }
  const int left = static_cast<int>(rect.left);
  const int top = static_cast<int>(rect.top);
  // The width is cut after subtracting, apart from the left edge: 10.7 to 60.2 gives left 10 and
  // width 49, so the box ends at 59.
  const int boxWidth = static_cast<int>(rect.right - rect.left);
  const int boxHeight = static_cast<int>((rect.bottom - rect.top) - heightTrim);
  // The control is painted once more with its box counted as open, so that it can leave out
  // what the box stands over; while the box is open its area is not repainted.
  control = &entered;
  const kw::RectI controlArea = TruncatedRect(entered.rect);
  system.Invalidate(ownerWindow, &controlArea, false);
  system.UpdateNow(ownerWindow);
  control = nullptr;

  kw::WindowCreation creation;
  creation.className = "EDIT";
  creation.title = kw::MakeValidUtf8(text ? text : "");
  creation.style = editStyle;
  creation.parent = ownerWindow;
  creation.bounds = {left, top, left + boxWidth, top + boxHeight};
  const kw::WindowHandle box = system.CreateWindow(creation);
  if (box == kw::WindowHandle::None) {
    // The control was just painted as if the box stood over it, so it has to be drawn again
    // without one.
    entered.MarkDirty(false);
    return;
  }

  kw::FontDescription font;
  font.family = style.font;
  font.height = style.size;
  font.bold = style.style == TextStyle::kBold;
  font.italic = style.style == TextStyle::kItalic;
  system.SetTextLimit(box, entered.textEntryMaxLength);
  system.SetFont(box, font);
  // Selects the whole text, so the first typed character replaces it.
  system.SetSelection(box, 0, -1);
  system.SetFocus(box); // before the box is subclassed, so this focus leaves the state alone
  defaultProcedure = system.SetProcedure(box, procedure);
  system.SetUserData(box, kMarker);
  ws = &system;
  owner = ownerWindow;
  window = box;
  control = &entered;
  param = enteredParam;
  // Read back from the box instead of kept from the argument, so Commit compares two texts that
  // came from the same place.
  initialText = system.GetText(box);
  shownValue = param ? param->Value() : 0.0;
  state = kIdle; // a cancel requested while no box was open is not this box's
}

// Returning 0 early swallows the message; a break lets the edit window's own procedure act on it.
// Enter and Escape only set the state, so the window is not destroyed inside its own message
// handler.
std::intptr_t TextEntryBox::HandleMessage(kw::WindowHandle box, kw::Message& message) {
  // Before Open has stored the handle and after Forget has cleared it, there is no saved procedure
  // to call, so the system default answers.
  if (box != window || defaultProcedure == nullptr) {
    return kw::CurrentWindowSystem()->DefaultProcedure(box, message);
  }
  using kw::MessageKind;
  switch (message.kind) {
  case MessageKind::FocusGained:
    state = kFocused;
    break;
  case MessageKind::FocusLost:
    state = kCommit;
    break;
  case MessageKind::KeyDown:
    if (message.key == kw::Key::Enter) {
      state = kCommit;
      return 0;
    }
    if (message.key == kw::Key::Escape) {
      state = kCancel;
      return 0;
    }
    break;
  case MessageKind::Character:
    // Backspace arrives as a character too and must pass the number filter, or it could not
    // delete.
    if (param != nullptr && message.character != U'\b' &&
        !AcceptsCharacter(param->Kind(), message.character)) {
      return 0;
    }
    break;
  case MessageKind::Command:
    if (message.notification == 1) {
      state = kCommit;
      return 0;
    }
    break;
  default:
    break;
  }
  return defaultProcedure(box, message);
}

std::intptr_t TextEntryBox::AnswerColorRequest(kw::Message& message) const {
  if (control == nullptr) return 0;
  message.background = RgbOf(control->textStyle.entryBackground);
  message.foreground = RgbOf(control->textStyle.entryForeground);
  message.answered = true;
  return 1;
}

void TextEntryBox::Complete() {
  if (state == kCommit) {
    Commit();
  } else if (state == kCancel) {
    Close();
  } else {
    // A focus or repaint note therefore lasts only until the next call, while the box stays open.
    state = kIdle;
  }
}

void TextEntryBox::Commit() {
  std::u32string typed = kw::DecodeUtf8(ws->GetText(window));
  if (typed.size() > static_cast<std::size_t>(kMaxRead)) typed.resize(kMaxRead);
  const std::string text = kw::EncodeUtf8(typed);
  IControl* entered = control;
  IPlugParameter* enteredParam = param;
  const bool unchanged = text == initialText;
  const double shown = shownValue;
  Close();
  if (enteredParam == nullptr) {
    entered->SetTextFromPlugin(text.c_str());
    return;
  }
  // The box shows a rounded value; committing it untouched would move the parameter to it.
  if (unchanged) return;
  double plain = 0.0;
  const bool isList =
      enteredParam->Kind() == ParameterKind::Bool || enteredParam->Kind() == ParameterKind::Enum;
  // A switch or list whose display texts the text matches none of takes the value 0; for a
  // number parameter, text that holds no number changes nothing.
  if (!ParseParameterText(*enteredParam, text.c_str(), shown, plain) && !isList) return;
  entered->SetValueFromUser(enteredParam->ToNormalized(plain));
}

void TextEntryBox::Close() {
  const kw::WindowHandle box = window;
  // The edit window gets its own procedure back first, so the focus loss during its destruction
  // does not reach HandleMessage as a commit.
  if (defaultProcedure != nullptr) ws->SetProcedure(box, defaultProcedure);
  // What the box covered is drawn again at the next tick.
  if (control != nullptr) control->MarkDirty(false);
  // Asked before the window is destroyed, since afterwards it can no longer hold the focus.
  const bool hadFocus = ws->GetFocus() == box;
  const kw::WindowHandle ownerWindow = owner;
  kw::WindowSystem* system = ws;
  // Cleared before the destruction, so messages sent meanwhile already find the box closed; the
  // local copies carry the rest.
  Forget();
  system->DestroyWindow(box);
  // Keys typed next still reach the editor (and through it the host).
  if (hadFocus) system->SetFocus(ownerWindow);
}

void TextEntryBox::Forget() {
  window = kw::WindowHandle::None;
  control = nullptr;
  param = nullptr;
  initialText.clear();
  defaultProcedure = nullptr;
  state = kIdle;
  ws = nullptr;
  owner = kw::WindowHandle::None;
}
