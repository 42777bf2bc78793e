/*
 * Turns window messages into edits of one line of code points and draws the result. HandleMessage
 * is the way in: characters, keys and mouse events change the text, anchor and caret and
 * invalidate the window, and a later Paint message draws that state. The anchor is the end of a
 * selection that stays put and the caret the end that moves, so either may be the larger;
 * Selection sorts them for edits and drawing. Painting and hit testing share the same font and
 * origin calculations, so a click finds the character that was drawn there.
 */
#include "platform/window/DrawnEditBox.h"

#include "platform/window/Utf8.h"

#include <algorithm>
#include <cmath>

namespace korvel::window {

std::string DrawnEditBox::Text() const {
  return EncodeUtf8(text);
}

void DrawnEditBox::SetText(const std::string& utf8) {
  text = DecodeUtf8(utf8);
  // Both ends move to the new end, so neither can point past a shorter text. The limit is not
  // applied here; it only holds back insertions through ReplaceSelection.
  anchor = caret = static_cast<int>(text.size());
}

void DrawnEditBox::SetSelection(int start, int end) {
  const int size = static_cast<int>(text.size());
  anchor = std::clamp(start, 0, size);
  // Nothing is sorted here. With 5 characters, (0, -1) gives anchor 0 and caret 5, while (4, 2)
  // leaves the caret before the anchor.
  caret = end < 0 ? size : std::clamp(end, 0, size);
}

std::pair<int, int> DrawnEditBox::Selection() const {
  return {std::min(anchor, caret), std::max(anchor, caret)};
}

// Typing, pasting and deleting all end here; a deletion is an insertion of nothing. What does not
// fit under the limit is cut off: with limit 10, 9 characters and 2 of them selected, 7 are kept,
// so a paste of 5 puts in its first 3. If the text is already over the limit, the selection is
// still removed.
void DrawnEditBox::ReplaceSelection(std::u32string_view with) {
  const auto [start, end] = Selection();
  const int kept = static_cast<int>(text.size()) - (end - start);
  const int room = std::max(0, limit - kept);
  const std::u32string_view inserted = with.substr(0, static_cast<std::size_t>(room));
  text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), inserted);
  anchor = caret = start + static_cast<int>(inserted.size());
}

void DrawnEditBox::MoveCaret(int to, bool extend) {
  // The arrow keys may ask for -1 or one past the end; the clamp turns that into no movement.
  caret = std::clamp(to, 0, static_cast<int>(text.size()));
  if (!extend) anchor = caret;
}

// True means the key belongs to the box, even if it changed nothing; the caller then repaints.
bool DrawnEditBox::HandleKey(WindowSystem& system, Key key) {
  const bool shift = system.IsKeyDown(Key::Shift);
  const bool control = system.IsKeyDown(Key::Control);
  const auto [start, end] = Selection();
  const int size = static_cast<int>(text.size());
  switch (key) {
  case Key::Backspace:
    // With nothing selected, the character before the caret is selected first, so the removal is
    // the same as for a selection: a caret at 3 gives 2 to 3. At 0 the selection stays empty and
    // nothing is removed.
    if (start == end && start > 0) anchor = start - 1, caret = start;
    ReplaceSelection({});
    return true;
  case Key::Delete:
    if (start == end && end < size) anchor = start, caret = end + 1;
    ReplaceSelection({});
    return true;
  case Key::Left:
    // Without Shift, an arrow collapses a selection onto its edge on that side instead of
    // stepping: from 2 to 5, Left goes to 2 and Right to 5.
    MoveCaret(start != end && !shift ? start : caret - 1, shift);
    return true;
  case Key::Right:
    MoveCaret(start != end && !shift ? end : caret + 1, shift);
    return true;
  case Key::Home:
    MoveCaret(0, shift);
    return true;
  case Key::End:
    MoveCaret(size, shift);
    return true;
  default:
    break;
  }
  if (!control) return false;
  const std::u32string selected =
      text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  // Turns the key into a letter by its distance from Key::A, so Key::A plus 2 becomes 'C'. This
  // needs the letter keys to be consecutive in Key.
  switch (static_cast<int>(key) - static_cast<int>(Key::A) + 'A') {
  case 'A':
    SetSelection(0, -1);
    return true;
  case 'C':
    if (start != end) system.SetClipboardText(EncodeUtf8(selected));
    return true;
  case 'X':
    // An empty selection leaves the clipboard as it was.
    if (start != end) system.SetClipboardText(EncodeUtf8(selected));
    ReplaceSelection({});
    return true;
  case 'V':
    if (const std::optional<std::string> clip = system.GetClipboardText()) {
      // One line: a pasted line break ends the text.
      std::u32string pasted = DecodeUtf8(*clip);
      const std::size_t cut = pasted.find_first_of(U"\r\n");
      if (cut != std::u32string::npos) pasted.resize(cut);
      // Tabs and other control characters are dropped, as they are for typed characters.
      std::erase_if(pasted, [](char32_t c) { return c < 0x20 || c == 0x7F; });
      ReplaceSelection(pasted);
    }
    return true;
  default:
    return false;
  }
}

std::intptr_t DrawnEditBox::HandleMessage(WindowSystem& system, Message& message) {
  switch (message.kind) {
  case MessageKind::Character: {
    const char32_t c = message.character;
    // With Control held the key is a command for HandleKey, so its character must not be typed as
    // well.
    if (c < 0x20 || c == 0x7F || system.IsKeyDown(Key::Control)) return 0;
    ReplaceSelection(std::u32string_view(&c, 1));
    system.Invalidate(window, nullptr, true);
    return 0;
  }
  case MessageKind::KeyDown:
    if (message.key == Key::Tab || message.key == Key::Enter || message.key == Key::Escape) {
      const WindowHandle parent = system.GetParent(window);
      if (parent != WindowHandle::None) return system.SendMessage(parent, message);
      return 0;
    }
    if (HandleKey(system, message.key)) system.Invalidate(window, nullptr, true);
    return 0;
  case MessageKind::ButtonDown:
    system.SetFocus(window);
    // Capture keeps the moves and the release of a drag coming here after the pointer leaves the
    // box.
    system.SetCapture(window);
    MoveCaret(CharacterAt(system, message.position.x), system.IsKeyDown(Key::Shift));
    selecting = true;
    system.Invalidate(window, nullptr, true);
    return 0;
  case MessageKind::MouseMove:
    // The button is checked as well as the flag, so a drag whose release never arrived does not go
    // on selecting.
    if (selecting && (message.keyState & KeyState::LeftButton)) {
      MoveCaret(CharacterAt(system, message.position.x), true);
      system.Invalidate(window, nullptr, true);
    }
    return 0;
  case MessageKind::ButtonUp:
    if (selecting) system.ReleaseCapture();
    selecting = false;
    return 0;
  case MessageKind::DoubleClick:
    // No drag starts here, so moves before the release do not shrink the selection.
    SetSelection(0, -1);
    system.Invalidate(window, nullptr, true);
    return 0;
  case MessageKind::FocusGained:
  case MessageKind::FocusLost:
    // The caret is drawn only with the focus, so both changes need a repaint.
    system.Invalidate(window, nullptr, true);
    return 0;
  case MessageKind::Paint:
    Paint(system);
    return 0;
  case MessageKind::Wheel: {
    const WindowHandle parent = system.GetParent(window);
    if (parent != WindowHandle::None) return system.SendMessage(parent, message);
    return 0;
  }
  case MessageKind::Close:
    system.DestroyWindow(window);
    return 0;
  default:
    return 0;
  }
}

void DrawnEditBox::SelectFont(cairo_t* cr) const {
  cairo_select_font_face(cr, font.family.c_str(),
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.height);
}

// Uses the advance rather than the inked width, so trailing spaces count and the result is where
// the next character starts. The font must already be selected on cr.
double DrawnEditBox::AdvanceTo(cairo_t* cr, int characters) const {
  const std::string prefix =
      EncodeUtf8(std::u32string_view(text).substr(0, static_cast<std::size_t>(characters)));
  cairo_text_extents_t extents;
  cairo_text_extents(cr, prefix.c_str(), &extents);
  return extents.x_advance;
}

double DrawnEditBox::TextOrigin(cairo_t* cr, double boxWidth, std::uint32_t style) const {
  const double width = AdvanceTo(cr, static_cast<int>(text.size()));
  double x = kMargin;
  if (style & WindowStyle::AlignCenter) x = (boxWidth - width) * 0.5;
  if (style & WindowStyle::AlignRight) x = boxWidth - width - kMargin;
  // Text wider than the box keeps the caret in view.
  const double caretX = x + AdvanceTo(cr, caret);
  // In a box 100 wide, a caret at 130 shifts the text left by 32 and lands on 98, the right
  // margin.
  if (caretX > boxWidth - kMargin) x -= caretX - (boxWidth - kMargin);
  // The opposite case: centred or right-aligned text that is too wide starts left of the box, so a
  // caret at 0 pulls its start back to the margin. It runs last, so the left margin wins in a tiny
  // box.
  if (x + AdvanceTo(cr, caret) < kMargin) x = kMargin - AdvanceTo(cr, caret);
  return x;
}

// Returns a caret position from 0 to the text's length, by measuring each prefix and keeping the
// nearest. With positions at 2, 10 and 18, x = 13 gives 1; a tie keeps the earlier one.
int DrawnEditBox::CharacterAt(WindowSystem& system, int x) const {
  const RectI bounds = system.GetWindowRect(window);
  // No paint session is open during a mouse message, so a one-pixel surface serves for measuring.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SelectFont(cr);
  const double origin = TextOrigin(cr, bounds.Width(), system.GetStyle(window));
  int best = 0;
  double bestDistance = std::abs(origin - x);
  for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
    const double distance = std::abs(origin + AdvanceTo(cr, i) - x);
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return best;
}

void DrawnEditBox::Paint(WindowSystem& system) {
  Message colours;
  colours.kind = MessageKind::ColorRequest;
  colours.source = window;
  colours.background = {255, 255, 255};
  colours.foreground = {0, 0, 0};
  // Copied to a local, so the check after the parent's reply reads no member of a box that may be
  // gone.
  const WindowHandle self = window;
  const WindowHandle parent = system.GetParent(self);
  if (parent != WindowHandle::None) system.SendMessage(parent, colours);
  if (!system.IsWindow(self)) return; // the parent may have closed the box
  const RectI bounds = system.GetWindowRect(self);
  PaintSession session = system.BeginPaint(self);
  if (session.surface == nullptr) return;
  cairo_t* cr = cairo_create(session.surface);
  const auto source = [cr](Rgb c) {
    cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
  };
  source(colours.background);
  cairo_paint(cr);
  SelectFont(cr);
  cairo_font_extents_t fontExtents;
  cairo_font_extents(cr, &fontExtents);
  const double height = bounds.Height();
  const double x = TextOrigin(cr, bounds.Width(), system.GetStyle(self));
  // Centres the font's height, not the inked glyphs, so the line does not jump as letters change.
  // Height 20, ascent 12 and descent 4 give 14.
  const double baseline = std::round((height + fontExtents.ascent - fontExtents.descent) * 0.5);
  const auto [start, end] = Selection();
  const std::string utf8 = EncodeUtf8(text);
  source(colours.foreground);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, utf8.c_str());
  if (end > start) {
    // The selection inverts the colours under it.
    const double from = x + AdvanceTo(cr, start);
    const double to = x + AdvanceTo(cr, end);
    cairo_rectangle(cr, from, 0, to - from, height);
    // The bar takes the foreground still set from the text. The whole line is then drawn again in
    // the background colour, clipped to the bar, so a glyph crossing its edge changes colour
    // exactly there.
    cairo_fill(cr);
    cairo_save(cr);
    cairo_rectangle(cr, from, 0, to - from, height);
    cairo_clip(cr);
    source(colours.background);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, utf8.c_str());
    cairo_restore(cr);
  }
  if (system.GetFocus() == self) {
    // A one-unit line centred on a half coordinate fills a single pixel column: 17.3 becomes 17.5,
    // covering 17 to 18.
    const double caretX = std::floor(x + AdvanceTo(cr, caret)) + 0.5;
    source(colours.foreground);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, caretX, 2.0);
    cairo_line_to(cr, caretX, height - 2.0);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  system.EndPaint(self, session);
}

} // namespace korvel::window
