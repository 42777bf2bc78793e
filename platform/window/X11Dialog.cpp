/*
 * Shows modal message boxes and a file name prompt drawn with cairo on the X11 screen. AskMessage
 * and AskFileName build a dialog on the stack: the constructor lays out the text and buttons,
 * creates the window and maps it, Run blocks until there is an answer, and the destructor removes
 * the window and gives the focus back. Input arrives through Procedure and Handle, which only set
 * `result`; Run's condition notices that and ends the wait. `focusedButton` is shared by keyboard,
 * mouse and painting, and -1 stands for the text field.
 */
#include "platform/window/X11Dialog.h"

#include "platform/window/X11Screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <cmath>
#include <filesystem>
#include <sstream>

#undef None

namespace korvel::window {

namespace {

constexpr Rgb kBackground{236, 236, 236};
constexpr Rgb kText{26, 26, 26};
constexpr Rgb kButton{250, 250, 250};
constexpr Rgb kButtonFrame{128, 128, 128};
constexpr Rgb kFocus{58, 110, 165};
// Layout at 96 dpi.
constexpr int kWidth = 380;
constexpr int kMargin = 16;
constexpr int kLineHeight = 18;
constexpr int kFontSize = 13;
constexpr int kFieldHeight = 26;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kGap = 8;

void SetColor(cairo_t* cr, Rgb c) {
  // Cairo takes channels from 0 to 1, so 236 becomes about 0.925.
  cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

void SelectFont(cairo_t* cr, double scale) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize * scale);
}

// `text` broken into lines no wider than `width`, at its own line breaks and between words.
std::vector<std::string> WrapText(const std::string& text, double width, double scale) {
  // A one-pixel surface is enough for measuring, and it lets the text be wrapped before the
  // dialog's window exists.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SelectFont(cr, scale);
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph)) {
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
      const std::string longer = line.empty() ? word : line + " " + word;
      cairo_text_extents_t extents;
      cairo_text_extents(cr, longer.c_str(), &extents);
      // A single word wider than `width` is not split: with `line` empty it is accepted and stands
      // on a line of its own.
      if (extents.x_advance > width && !line.empty()) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
    }
    // Also runs for a paragraph without words, so a blank line in the text stays a blank line. An
    // empty text gives no lines at all.
    lines.push_back(line);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return lines;
}

} // namespace

X11Dialog::X11Dialog(X11Screen& s, WindowHandle o, std::string c, const std::string& text,
                     std::vector<Button> b, int cancel, const std::string* fieldText)
    : screen(s), owner(o), caption(std::move(c)), buttons(std::move(b)), cancelResult(cancel) {
  // Remembered because Run ends early when the owner disappears, which makes sense only for an
  // owner that existed at the start.
  ownerWasWindow = screen.IsWindow(owner);
  // The class may still be registered by another open dialog, and registering a taken name would
  // fail.
  if (!screen.IsClassRegistered(kWindowClass))
    screen.RegisterClass({kWindowClass, &X11Dialog::Procedure, 0});
  // Must come before the placement below, which needs the width and height computed here.
  Layout(text, fieldText != nullptr);

  // Centred over the owner's window, else on the screen.
  RectI over{0, 0, screen.ScreenWidth(), screen.ScreenHeight()};
  if (ownerWasWindow) over = screen.GetWindowRect(screen.GetRootAncestor(owner));
  // An owner at x = 100 that is 800 wide puts a 380 wide dialog at 100 + 210 = 310. The lower
  // limit of 0 keeps the top left corner on the screen when the dialog is larger than its owner or
  // the owner lies partly outside.
  const int left = std::max(0, over.left + (over.Width() - width) / 2);
  const int top = std::max(0, over.top + (over.Height() - height) / 2);
  WindowCreation creation;
  creation.className = kWindowClass;
  creation.title = caption;
  creation.style = 0;
  creation.parent = ownerWasWindow ? owner : WindowHandle::None;
  creation.bounds = {left, top, left + width, top + height};
  window = screen.CreateWindow(creation);
  if (window == WindowHandle::None) return;
  // Create is sent before CreateWindow returns, when the user data is still 0, so Procedure leaves
  // that message to the default. From here on messages reach Handle.
  screen.SetUserData(window, reinterpret_cast<std::intptr_t>(this));
  Display* display = screen.XDisplay();
  const auto xid = static_cast<XId>(window);
  // Tells the window manager to treat the window as a dialog. The value is passed as a format 32
  // property, so it must be a long-sized Atom.
  const Atom dialogType = static_cast<Atom>(screen.AtomNamed("_NET_WM_WINDOW_TYPE_DIALOG"));
  XChangeProperty(display, xid, static_cast<Atom>(screen.AtomNamed("_NET_WM_WINDOW_TYPE")), XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialogType), 1);
  XSizeHints hints{};
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.x = left;
  hints.y = top;
  // Equal minimum and maximum sizes ask the window manager for a fixed size, as the layout is
  // computed only once.
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  XSetWMNormalHints(display, xid, &hints);

  if (fieldText != nullptr) {
    WindowCreation edit;
    edit.className = "EDIT";
    edit.title = *fieldText;
    edit.style = WindowStyle::Child | WindowStyle::Visible;
    edit.parent = window;
    edit.bounds = fieldRect;
    field = screen.CreateWindow(edit);
    FontDescription font;
    font.height = Scaled(kFontSize);
    screen.SetFont(field, font);
    // Selects the whole proposed text; an end of -1 means up to the end.
    screen.SetSelection(field, 0, -1);
  }
  // The window was created without the Visible style and is shown only now, so the window manager
  // finds the type and size hints in place when it first handles the window.
  XMapRaised(display, xid);
}

X11Dialog::~X11Dialog() {
  // The window goes first, because a class cannot be unregistered while it has windows. If another
  // dialog is still open, the unregistering fails and the class stays for it.
  if (screen.IsWindow(window)) screen.DestroyWindow(window);
  screen.UnregisterClass(kWindowClass);
  if (screen.IsWindow(previousFocus)) screen.SetFocus(previousFocus);
}

int X11Dialog::Scaled(double pixels) const {
  // Rounds to the nearest pixel, halves upwards for positive sizes: 13 at a scale of 1.5 is 19.5
  // and gives 20.
  return static_cast<int>(std::lround(pixels * screen.Scale()));
}

// Stacks text, optional field and buttons from top to bottom and derives the height from them. At
// scale 1, one line of text with a field gives a field from 16 + 18 + 8 = 42 to 68, buttons from
// 84 to 112 and a height of 128.
void X11Dialog::Layout(const std::string& text, bool withField) {
  width = Scaled(kWidth);
  const int margin = Scaled(kMargin);
  lines = WrapText(text, width - 2 * margin, screen.Scale());
  int y = margin + static_cast<int>(lines.size()) * Scaled(kLineHeight);
  if (withField) {
    y += Scaled(kGap);
    fieldRect = {margin, y, width - margin, y + Scaled(kFieldHeight)};
    y = fieldRect.bottom;
  }
  y += margin;
  int right = width - margin;
  // Places the buttons from the right edge inwards, last one first, so they read left to right in
  // list order. At scale 1 the last spans 276 to 364 and the one before it 180 to 268.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    it->rect = {right - Scaled(kButtonWidth), y, right, y + Scaled(kButtonHeight)};
    right = it->rect.left - Scaled(kGap);
  }
  height = y + Scaled(kButtonHeight) + margin;
}

int X11Dialog::Run() {
  // Without a window nobody could answer, so a failed creation counts as cancelled.
  if (window == WindowHandle::None) return cancelResult;
  // Must be read before the focus moves below, since the destructor restores it.
  previousFocus = screen.GetFocus();
  focusedButton = field != WindowHandle::None ? -1 : 0;
  screen.SetFocus(field != WindowHandle::None ? field : window);
  // The wait also ends when the dialog or its owner is destroyed. No result is set then, and the
  // cancel result is returned.
  screen.RunModal({window}, [this] {
    return result.has_value() || !screen.IsWindow(window) ||
           (ownerWasWindow && !screen.IsWindow(owner));
  });
  return result.value_or(cancelResult);
}

std::string X11Dialog::FieldText() const {
  // The text lives in the edit box, so it must be read before the dialog object is destroyed.
  return screen.IsWindow(field) ? screen.GetText(field) : std::string();
}

std::intptr_t X11Dialog::Procedure(WindowHandle window, Message& message) {
  WindowSystem* system = CurrentWindowSystem();
  auto* self = reinterpret_cast<X11Dialog*>(system->GetUserData(window));
  // Messages that arrive before the constructor has stored both the user data and `window` go to
  // the default processing.
  if (self == nullptr || self->window != window) return system->DefaultProcedure(window, message);
  return self->Handle(message);
}

void X11Dialog::Press(int button) {
  // Only records the answer. The window stays until the destructor runs, so the field can still be
  // read after Run.
  if (button >= 0 && button < static_cast<int>(buttons.size()))
    result = buttons[static_cast<std::size_t>(button)].result;
}

void X11Dialog::MoveFocus(int step) {
  const int count = static_cast<int>(buttons.size());
  const int first = field != WindowHandle::None ? -1 : 0;
  const int span = count - first;
  // Wraps around in both directions; the added span is needed because % keeps a negative sign.
  // With a field and three buttons, first is -1 and span is 4: stepping back from the field gives
  // -1 % 4 = -1, then 3, then button 2.
  focusedButton = first + ((focusedButton - first + step) % span + span) % span;
  screen.SetFocus(focusedButton < 0 ? field : window);
  screen.Invalidate(window, nullptr, false);
}

std::intptr_t X11Dialog::Handle(Message& message) {
  switch (message.kind) {
  case MessageKind::Paint:
    Paint();
    return 0;
  case MessageKind::Close:
    // Handled here because the default processing of Close would destroy the window.
    result = cancelResult;
    return 0;
  case MessageKind::ColorRequest:
    message.background = {255, 255, 255};
    message.foreground = {0, 0, 0};
    // Marks the two colours as an answer to the edit box that asked for them.
    message.answered = true;
    return 1;
  case MessageKind::KeyDown:
    switch (message.key) {
    case Key::Enter:
      // While the field is focused the index is -1, so Enter presses the first button. That makes
      // the first button in the list the default one.
      Press(std::max(0, focusedButton));
      return 0;
    case Key::Space:
      if (focusedButton >= 0) Press(focusedButton);
      return 0;
    case Key::Escape:
      result = cancelResult;
      return 0;
    case Key::Tab:
      MoveFocus(screen.IsKeyDown(Key::Shift) ? -1 : 1);
      return 0;
    case Key::Left:
    case Key::Right:
      // Left and Right do nothing while the field is focused, but from the first button Left can
      // step back into it.
      if (focusedButton >= 0) MoveFocus(message.key == Key::Left ? -1 : 1);
      return 0;
    default:
      return 0;
    }
  case MessageKind::ButtonDown:
  case MessageKind::DoubleClick:
    pressedButton = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i].rect.Contains(message.position)) pressedButton = static_cast<int>(i);
    }
    if (pressedButton >= 0) {
      // A press moves the focus to the button at once, but the answer waits for the release.
      focusedButton = pressedButton;
      screen.SetFocus(window);
      screen.Invalidate(window, nullptr, false);
    }
    return 0;
  case MessageKind::ButtonUp:
    // The release counts only over the button that was pressed, so dragging off it takes the click
    // back.
    if (pressedButton >= 0 &&
        buttons[static_cast<std::size_t>(pressedButton)].rect.Contains(message.position))
      Press(pressedButton);
    pressedButton = -1;
    return 0;
  case MessageKind::FocusGained:
  case MessageKind::FocusLost:
    // The focus frame depends on this state, so the whole client area is redrawn.
    screen.Invalidate(window, nullptr, false);
    return 0;
  default:
    return screen.DefaultProcedure(window, message);
  }
}

void X11Dialog::Paint() {
  PaintSession session = screen.BeginPaint(window);
  if (session.surface == nullptr) return;
  cairo_t* cr = cairo_create(session.surface);
  SetColor(cr, kBackground);
  cairo_paint(cr);
  SelectFont(cr, screen.Scale());
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  const int margin = Scaled(kMargin);
  SetColor(cr, kText);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_move_to(cr, margin, margin + static_cast<double>(i) * Scaled(kLineHeight) + font.ascent);
    cairo_show_text(cr, lines[i].c_str());
  }
  if (field != WindowHandle::None) {
    SetColor(cr, focusedButton < 0 ? kFocus : kButtonFrame);
    cairo_rectangle(cr, fieldRect.left - 1.5, fieldRect.top - 1.5, fieldRect.Width() + 3,
                    fieldRect.Height() + 3);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const Button& b = buttons[i];
    const bool focused = static_cast<int>(i) == focusedButton;
    SetColor(cr, kButton);
    cairo_rectangle(cr, b.rect.left, b.rect.top, b.rect.Width(), b.rect.Height());
    cairo_fill(cr);
    SetColor(cr, focused ? kFocus : kButtonFrame);
    cairo_set_line_width(cr, focused ? 2.0 : 1.0);
    // Moves the frame half a pixel inwards, so the 1 pixel line falls on the button's outermost
    // pixels.
    cairo_rectangle(cr, b.rect.left + 0.5, b.rect.top + 0.5, b.rect.Width() - 1,
                    b.rect.Height() - 1);
    cairo_stroke(cr);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, b.label.c_str(), &extents);
    SetColor(cr, kText);
    // Centres the label. The vertical position is the baseline: a height of 28 with ascent 12 and
    // descent 4 gives 18, so the text covers 6 to 22. Rounding keeps it on whole pixels.
    cairo_move_to(cr, std::round(b.rect.left + (b.rect.Width() - extents.x_advance) / 2),
                  std::round(b.rect.top + (b.rect.Height() + font.ascent - font.descent) / 2));
    cairo_show_text(cr, b.label.c_str());
  }
  cairo_destroy(cr);
  screen.EndPaint(window, session);
}

// Chooses the buttons and the result that stands for closing or Escape, then runs a dialog without
// a field. The empty rectangles in the lists are filled in by Layout.
int X11Dialog::AskMessage(X11Screen& screen, WindowHandle owner, const std::string& text,
                          const std::string& caption, int type) {
  using namespace MessageBoxResult;
  std::vector<Button> buttons;
  int cancel = Cancel;
  switch (type) {
  case MessageBoxType::OkCancel:
    buttons = {{"OK", Ok, {}}, {"Cancel", Cancel, {}}};
    break;
  case MessageBoxType::YesNoCancel:
    buttons = {{"Yes", Yes, {}}, {"No", No, {}}, {"Cancel", Cancel, {}}};
    break;
  case MessageBoxType::YesNo:
    buttons = {{"Yes", Yes, {}}, {"No", No, {}}};
    // This box has no Cancel button, so dismissing it counts as No.
    cancel = No;
    break;
  default:
    // Also the choice for a type not listed above. The single button leaves Ok as the only
    // possible result.
    buttons = {{"OK", Ok, {}}};
    cancel = Ok;
    break;
  }
  X11Dialog dialog(screen, owner, caption, text, std::move(buttons), cancel, nullptr);
  return dialog.Run();
}

std::optional<std::string> X11Dialog::AskFileName(X11Screen& screen,
                                                  const FileDialogRequest& request) {
  namespace fs = std::filesystem;
  const bool saving = request.kind == FileDialogKind::Save;
  const bool folder = request.kind == FileDialogKind::Folder;
  std::string caption = request.title;
  if (caption.empty()) caption = saving ? "Save As" : folder ? "Choose a Folder" : "Open";
  const std::string prompt = folder ? "Folder:" : "File name:";
  std::string typed = request.initialName;
  const int ok = 1;
  // Asks until the name passes all checks or the user cancels. `typed` carries the last entry
  // over, so a rejected name can be corrected.
  for (;;) {
    std::string answer;
    {
      // The inner scope destroys this dialog before a problem or the overwrite question is shown,
      // so two dialogs are never stacked.
      X11Dialog dialog(screen, request.owner, caption, prompt,
                       {{saving ? "Save" : "Open", ok, {}}, {"Cancel", 0, {}}}, 0, &typed);
      if (dialog.Run() != ok) return std::nullopt;
      answer = dialog.FieldText();
    }
    typed = answer;
    if (answer.empty()) continue;
    fs::path path(answer);
    if (path.is_relative() && !request.initialFolder.empty())
      path = fs::path(request.initialFolder) / path;
    // += appends without a separator: "notes" with the default extension "txt" becomes
    // "notes.txt", while "notes.md" stays as it is.
    if (saving && !request.defaultExtension.empty() && !path.has_extension())
      path += "." + request.defaultExtension;
    // With an error code the file queries do not throw; a path that cannot be examined counts as
    // missing.
    std::error_code error;
    std::string problem;
    if (folder && !fs::is_directory(path, error))
      problem = "The folder does not exist:\n" + path.string();
    // The checks overwrite each other's message, so when several fail the last one is shown.
    if (request.fileMustExist && !fs::is_regular_file(path, error))
      problem = "The file does not exist:\n" + path.string();
    if (request.pathMustExist && !fs::is_directory(path.parent_path(), error))
      problem = "The folder does not exist:\n" + path.parent_path().string();
    if (!problem.empty()) {
      AskMessage(screen, request.owner, problem, caption, MessageBoxType::Ok);
      continue;
    }
    // Anything but Yes, including closing the question, goes back to the name prompt and leaves
    // the existing file unconfirmed.
    if (saving && request.overwritePrompt && fs::exists(path, error) &&
        AskMessage(screen, request.owner,
                   path.filename().string() + " already exists.\nDo you want to replace it?",
                   caption, MessageBoxType::YesNo) != MessageBoxResult::Yes) {
      continue;
    }
    return path.string();
  }
}

} // namespace korvel::window
