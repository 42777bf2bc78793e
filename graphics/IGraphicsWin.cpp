#include "graphics/IGraphicsWin.h"

#include "IPlug/IPlugBase.h"
#include "IPlug/IPlugParameter.h"
#include "platform/window/StandardFolders.h"
#include "platform/window/Utf8.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace kw = korvel::window;

namespace {

// Process-wide, like the window class itself: editors open and close on one thread.
int openWindowCount = 0;
int frameRateForNewWindow = IGraphics::kDefaultFrameRate;
const void* moduleAddress = reinterpret_cast<const void*>(&IGraphicsWin::TimerPeriodFor);

kw::RectI Truncated(const Rect& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
          static_cast<int>(r.bottom)};
}

// Key code for a keyboard key, -1 for keys controls never see.
int KeyCodeFor(kw::Key key) {
  const int k = static_cast<int>(key);
  switch (key) {
  case kw::Key::Space:
    return kKeySpace;
  case kw::Key::Up:
    return kKeyUp;
  case kw::Key::Down:
    return kKeyDown;
  case kw::Key::Left:
    return kKeyLeft;
  case kw::Key::Right:
    return kKeyRight;
  default:
    break;
  }
  if (k >= static_cast<int>(kw::Key::Digit0) && k <= static_cast<int>(kw::Key::Digit9)) {
    return kKeyDigit0 + (k - static_cast<int>(kw::Key::Digit0));
  }
  if (k >= static_cast<int>(kw::Key::A) && k <= static_cast<int>(kw::Key::Z)) {
    return kKeyA + (k - static_cast<int>(kw::Key::A));
  }
  return -1;
}

kw::Rgb RgbOf(const Color& c) {
  return {static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
          static_cast<std::uint8_t>(c.blue)};
}

// A folder path with its trailing separator, or empty when `file` has no folder
// part or is itself a folder path; empty too past the path limit.
std::string FolderOf(const std::filesystem::path& file) {
  const std::string text = file.string();
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos || slash + 1 == text.size()) return {};
  std::string folder = text.substr(0, slash + 1);
  return folder.size() <= IGraphicsWin::kMaxPathLength ? folder : std::string();
}

std::string Limited(const std::filesystem::path& path) {
  const std::string text = path.string();
  return text.size() <= IGraphicsWin::kMaxPathLength ? text : std::string();
}

// "pwp txt" becomes the single filter "*.pwp;*.txt" (shown as its own description) and the
// default extension "pwp"; an empty list sets neither.
void AddExtensionFilter(kw::FileDialogRequest& request, std::string_view extensions) {
  std::string patterns;
  std::size_t pos = 0;
  while (pos < extensions.size()) {
    const std::size_t end = std::min(extensions.find(' ', pos), extensions.size());
    if (end > pos) {
      const std::string_view token = extensions.substr(pos, end - pos);
      if (patterns.empty())
        request.defaultExtension = token;
      else
        patterns += ';';
      patterns += "*.";
      patterns += token;
    }
    pos = end + 1;
  }
  if (!patterns.empty()) request.filters.push_back({patterns, patterns});
}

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

// Builds the native menu depth first: a menu's items take the next consecutive
// ids (separators too), then each submenu met while walking them takes the ids
// that follow.
void BuildNativeMenu(const PopupMenu& menu, std::vector<kw::MenuEntry>& entries, int& nextId) {
  const int first = nextId;
  nextId += menu.ItemCount();
  for (int i = 0; i < menu.ItemCount(); ++i) {
    const PopupMenuItem* item = menu.Item(i);
    kw::MenuEntry entry;
    entry.commandId = first + i;
    if (item->IsSeparator()) {
      entry.flags = kw::MenuFlags::Separator;
    } else if (item->Submenu() != nullptr) {
      entry.text = menu.DisplayText(i);
      entry.hasSubmenu = true;
      BuildNativeMenu(*item->Submenu(), entry.submenu, nextId);
    } else {
      entry.text = menu.DisplayText(i);
      entry.flags = static_cast<unsigned>(item->Flags()) &
                    (kw::MenuFlags::Greyed | kw::MenuFlags::Disabled | kw::MenuFlags::Checked);
    }
    entries.push_back(std::move(entry));
  }
}

// Finds the menu holding command `id` by the same numbering and sets its chosen index.
PopupMenu* FindChosen(PopupMenu& menu, int id, int& nextId) {
  const int first = nextId;
  nextId += menu.ItemCount();
  if (id >= first && id < nextId) {
    menu.SetChosenIndex(id - first);
    return &menu;
  }
  for (int i = 0; i < menu.ItemCount(); ++i) {
    if (PopupMenu* sub = menu.Item(i)->Submenu()) {
      if (PopupMenu* found = FindChosen(*sub, id, nextId)) return found;
    }
  }
  return nullptr;
}

} // namespace

IGraphicsWin::IGraphicsWin(IPlugBase* plug, int w, int h, int fps) : IGraphics(plug, w, h, fps) {}

IGraphicsWin::~IGraphicsWin() {
  CloseWindow();
}

int IGraphicsWin::TimerPeriodFor(int fps) {
  const int period = fps > 0 ? 1000 / fps : 1000 / kDefaultFrameRate;
  return period < 20 ? 15 : period;
}

int IGraphicsWin::OpenWindowCount() {
  return openWindowCount;
}

void IGraphicsWin::SetModuleAddress(const void* address) {
  moduleAddress = address;
}

kw::WindowSystem* IGraphicsWin::System() const {
  return kw::CurrentWindowSystem();
}

void IGraphicsWin::UpdateControlsFromParameter(int paramIdx, double value, bool isNormalized) {
  SyncControlsFromParameter(paramIdx, value, isNormalized);
}

void IGraphicsWin::RescaleControls() {
  RescaleAllControls();
}

// ---- the window ----

IGraphics::NativeWindow IGraphicsWin::OpenWindow(NativeWindow parent) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr || !ws->IsWindow(parent)) return NativeWindow::None;
  kw::RectI bounds{0, 0, width, height};
  QueryDpiScale();
  parentWindow = parent;
  if (window != NativeWindow::None) {
    const kw::RectI parentRect = ws->GetWindowRect(parent);
    const kw::RectI own = ws->GetWindowRect(window);
    CloseWindow();
    bounds = {own.left - parentRect.left, own.top - parentRect.top, own.right - parentRect.left,
              own.bottom - parentRect.top};
  }
  // A window the host destroyed under us may have left the class registered.
  if (openWindowCount++ == 0 && !ws->IsClassRegistered(kWindowClassName)) {
    ws->RegisterClass(
        {kWindowClassName, &IGraphicsWin::WindowProcedure, kw::ClassStyle::DoubleClicks});
  }
  frameRateForNewWindow = frameRate;
  kw::WindowCreation creation;
  creation.className = kWindowClassName;
  creation.title = kWindowTitle;
  creation.style = kw::WindowStyle::Child | kw::WindowStyle::Visible;
  creation.parent = parent;
  creation.bounds = bounds;
  creation.createParameter = this;
  window = ws->CreateWindow(creation);
  if (window == NativeWindow::None) {
    if (--openWindowCount == 0) ws->UnregisterClass(kWindowClassName);
    return NativeWindow::None;
  }
  MarkAllControlsDirty();
  return window;
}

void IGraphicsWin::ForgetWindow() {
  // The text entry box goes with the window; its text is not applied.
  textEntryWindow = NativeWindow::None;
  textEntryControl = nullptr;
  textEntryParam = nullptr;
  defaultEditProc = nullptr;
  textEntryState = kTextEntryIdle;
  releaseSwallowed = false;
  window = NativeWindow::None;
  rawDpiScale = 0.0;
  // A drag cut short by the window going still ends its gesture, or the host would keep the
  // parameter touched.
  ReleaseMouseCapture();
  EndOpenGesture();
}

void IGraphicsWin::CloseWindow() {
  if (window == NativeWindow::None) return;
  kw::WindowSystem* ws = System();
  const NativeWindow closing = window;
  ForgetWindow();
  if (ws != nullptr) ws->DestroyWindow(closing);
  if (--openWindowCount == 0 && ws != nullptr) ws->UnregisterClass(kWindowClassName);
}

std::intptr_t IGraphicsWin::WindowProcedure(NativeWindow hwnd, kw::Message& message) {
  kw::WindowSystem* ws = kw::CurrentWindowSystem();
  if (message.kind == kw::MessageKind::Create) {
    auto* self = static_cast<IGraphicsWin*>(message.createParameter);
    ws->SetUserData(hwnd, reinterpret_cast<std::intptr_t>(self));
    ws->SetTimer(hwnd, kRedrawTimerId, TimerPeriodFor(frameRateForNewWindow));
    ws->SetFocus(hwnd);
    return 0;
  }
  auto* self = reinterpret_cast<IGraphicsWin*>(ws->GetUserData(hwnd));
  if (self == nullptr || self->window != hwnd) return ws->DefaultProcedure(hwnd, message);
  if (message.kind == kw::MessageKind::Destroy) {
    // Destroyed by someone else (its host window went first): the editor is closed now.
    self->ForgetWindow();
    --openWindowCount;
    return ws->DefaultProcedure(hwnd, message);
  }
  return self->HandleMessage(message);
}

MouseModifiers IGraphicsWin::ModifiersFrom(const kw::Message& message) const {
  MouseModifiers mods;
  mods.left = (message.keyState & kw::KeyState::LeftButton) != 0;
  mods.right = (message.keyState & kw::KeyState::RightButton) != 0;
  mods.shift = (message.keyState & kw::KeyState::Shift) != 0;
  mods.control = (message.keyState & kw::KeyState::Control) != 0;
  // Mouse messages carry no alt state, so the keyboard is asked.
  mods.alt = System()->IsKeyDown(kw::Key::Alt);
  return mods;
}

std::intptr_t IGraphicsWin::HandleMessage(kw::Message& message) {
  kw::WindowSystem* ws = System();
  const NativeWindow self = window;
  using kw::MessageKind;
  if (textEntryWindow != NativeWindow::None && textEntryState == kTextEntryFocused) {
    // The box has the user's attention: a click on the editor cancels it, and the
    // editor does nothing else until the box is committed or cancelled.
    if (message.kind == MessageKind::ButtonDown && message.button != kw::MouseButton::Middle) {
      textEntryState = kTextEntryCancel;
      releaseSwallowed = true;
      return 0;
    }
    return ws->DefaultProcedure(self, message);
  }
  switch (message.kind) {
  case MessageKind::FocusGained:
  case MessageKind::FocusLost:
    return 0;
  case MessageKind::Paint: {
    const kw::RectI update = ws->GetUpdateRect(self);
    if (update.IsEmpty()) return 0;
    kw::PaintSession session = ws->BeginPaint(self);
    PaintRegion({static_cast<double>(session.update.left), static_cast<double>(session.update.top),
                 static_cast<double>(session.update.right),
                 static_cast<double>(session.update.bottom)},
                session.surface);
    ws->EndPaint(self, session);
    return 0;
  }
  case MessageKind::Close:
    CloseWindow();
    return 0;
  case MessageKind::KeyDown: {
    const int code = KeyCodeFor(message.key);
    if (code >= 0) {
      const kw::PointI p = ws->ScreenToClient(self, ws->GetCursorPosition());
      if (HandleKeyDown(p.x, p.y, static_cast<KeyCode>(code))) return 0;
    }
    [[fallthrough]];
  }
  case MessageKind::KeyUp: {
    // Keys nobody here took belong to the host.
    const NativeWindow root = ws->GetRootAncestor(self);
    if (root != self && root != NativeWindow::None) {
      kw::Message forwarded = message;
      ws->SendMessage(root, forwarded);
    }
    return ws->DefaultProcedure(self, message);
  }
  case MessageKind::Timer:
    if (message.timerId == kRedrawTimerId) OnTimerTick();
    return 0;
  case MessageKind::ColorRequest:
    if (textEntryControl == nullptr) return 0;
    message.background = RgbOf(textEntryControl->textStyle.entryBackground);
    message.foreground = RgbOf(textEntryControl->textStyle.entryForeground);
    message.answered = true;
    return 1;
  case MessageKind::MouseMove:
  case MessageKind::ButtonDown:
  case MessageKind::ButtonUp:
  case MessageKind::DoubleClick:
  case MessageKind::Wheel:
    return HandleMouseMessage(message);
  default:
    return ws->DefaultProcedure(self, message);
  }
}

std::intptr_t IGraphicsWin::HandleMouseMessage(kw::Message& message) {
  kw::WindowSystem* ws = System();
  const NativeWindow self = window;
  using kw::MessageKind;
  const MouseModifiers mods = ModifiersFrom(message);
  const int x = message.position.x;
  const int y = message.position.y;
  switch (message.kind) {
  case MessageKind::MouseMove:
    if ((message.keyState & (kw::KeyState::LeftButton | kw::KeyState::RightButton)) &&
        ws->GetCapture() == self && textEntryWindow == NativeWindow::None) {
      HandleMouseDrag(x, y, mods);
    }
    return 0;
  case MessageKind::ButtonDown:
    if (textEntryWindow != NativeWindow::None) {
      textEntryState = kTextEntryCommit;
      releaseSwallowed = true;
      return 0;
    }
    releaseSwallowed = false; // a release that went elsewhere must not cost this press its own
    ws->SetFocus(self);
    ws->SetCapture(self);
    HandleMouseDown(x, y, mods);
    return 0;
  case MessageKind::ButtonUp:
    ws->ReleaseCapture();
    // The release of a press that only ended the text entry belongs to no control.
    if (std::exchange(releaseSwallowed, false)) return 0;
    HandleMouseUp(x, y, mods);
    return 0;
  case MessageKind::DoubleClick:
    if (message.button != kw::MouseButton::Left) return ws->DefaultProcedure(self, message);
    HandleMouseDoubleClick(x, y, mods);
    return 0;
  case MessageKind::Wheel: {
    if (textEntryWindow != NativeWindow::None) {
      textEntryState = kTextEntryCancel;
      return 0;
    }
    const kw::PointI origin = ws->ClientToScreen(self, {0, 0});
    HandleMouseWheel(x - origin.x, y - origin.y, mods, message.wheelDelta > 0 ? 1 : -1);
    return 0;
  }
  default:
    return ws->DefaultProcedure(self, message);
  }
}

void IGraphicsWin::OnTimerTick() {
  if (textEntryWindow != NativeWindow::None && textEntryState != kTextEntryIdle) {
    CompleteTextEntry();
  }
  if (window != NativeWindow::None) RedrawDirty();
}

void IGraphicsWin::RedrawDirty() {
  kw::WindowSystem* ws = System();
  Rect area;
  if (!CollectDirtyArea(area)) return;
  const kw::RectI dirtyArea = Truncated(area);
  ws->Invalidate(window, &dirtyArea, false);
  if (textEntryWindow != NativeWindow::None && textEntryControl != nullptr) {
    const kw::RectI box = Truncated(textEntryControl->rect);
    ws->Validate(window, &box);
    ws->UpdateNow(window);
    textEntryState = kTextEntryRepainted;
  } else {
    ws->UpdateNow(window);
  }
}

void IGraphicsWin::Resize(int w, int h) {
  if (w == width && h == height) return;
  const int dW = w - width;
  const int dH = h - height;
  ResizeCore(w, h);
  kw::WindowSystem* ws = System();
  if (window == NativeWindow::None || ws == nullptr) return;

  const auto isFollowedChild = [ws](NativeWindow hwnd) {
    const std::uint32_t style = ws->GetStyle(hwnd);
    return (style & kw::WindowStyle::Child) && !(style & kw::WindowStyle::MdiChild);
  };
  const auto grow = [ws, dW, dH](NativeWindow hwnd, const kw::RectI& old) {
    ws->SetWindowBounds(hwnd, {0, 0, old.Width() + dW, old.Height() + dH},
                        kw::BoundsFlags::KeepPosition);
  };
  const kw::RectI own = ws->GetWindowRect(window);
  NativeWindow parent = NativeWindow::None;
  NativeWindow grandparent = NativeWindow::None;
  kw::RectI parentRect, grandparentRect;
  if (isFollowedChild(window)) {
    parent = ws->GetParent(window);
    parentRect = ws->GetWindowRect(parent);
    if (isFollowedChild(parent)) {
      grandparent = ws->GetParent(parent);
      grandparentRect = ws->GetWindowRect(grandparent);
    }
  }
  grow(window, own);
  if (plug != nullptr && plug->GetPluginFormat() != 1) {
    if (parent != NativeWindow::None) grow(parent, parentRect);
    if (grandparent != NativeWindow::None) grow(grandparent, grandparentRect);
  }
  const kw::RectI whole{0, 0, width, height};
  ws->Invalidate(window, &whole, false);
  ws->UpdateNow(window);
}

void IGraphicsWin::HideMouseCursor() {
  kw::WindowSystem* ws = System();
  if (cursorHidden || ws == nullptr) return;
  const kw::PointI p = ws->GetCursorPosition();
  hiddenCursorX = p.x;
  hiddenCursorY = p.y;
  ws->ShowCursor(false);
  cursorHidden = true;
}

void IGraphicsWin::ShowMouseCursor() {
  kw::WindowSystem* ws = System();
  if (!cursorHidden || ws == nullptr) return;
  ws->SetCursorPosition({hiddenCursorX, hiddenCursorY});
  ws->ShowCursor(true);
  cursorHidden = false;
}

// ---- text entry ----

void IGraphicsWin::CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect,
                                   const char* initialText, IPlugParameter* param) {
  kw::WindowSystem* ws = System();
  if (control == nullptr || textEntryWindow != NativeWindow::None || window == NativeWindow::None ||
      ws == nullptr) {
    return;
  }
  std::uint32_t editStyle =
      kw::WindowStyle::Child | kw::WindowStyle::Visible | kw::WindowStyle::AutoScroll;
  if (style.align == TextStyle::kAlignRight) {
    editStyle |= kw::WindowStyle::AlignRight;
  } else if (style.align != TextStyle::kAlignLeft) {
    editStyle |= kw::WindowStyle::AlignCenter;
  }
  const int left = static_cast<int>(rect.left);
  const int top = static_cast<int>(rect.top);
  const int boxWidth = static_cast<int>(rect.right - rect.left);
  const int boxHeight =
      static_cast<int>((rect.bottom - rect.top) - 2.0 * QueryDpiScale() * Scale());
  // The control is painted once more with its box counted as open, so that it can leave out
  // what the box stands over; while the box is open its area is not repainted.
  textEntryControl = control;
  const kw::RectI controlArea = Truncated(control->rect);
  ws->Invalidate(window, &controlArea, false);
  ws->UpdateNow(window);
  textEntryControl = nullptr;

  kw::WindowCreation creation;
  creation.className = "EDIT";
  creation.title = kw::MakeValidUtf8(initialText ? initialText : "");
  creation.style = editStyle;
  creation.parent = window;
  creation.bounds = {left, top, left + boxWidth, top + boxHeight};
  const NativeWindow box = ws->CreateWindow(creation);
  if (box == NativeWindow::None) {
    control->MarkDirty(false);
    return;
  }

  kw::FontDescription font;
  font.family = style.font;
  font.height = style.size;
  font.bold = style.style == TextStyle::kBold;
  font.italic = style.style == TextStyle::kItalic;
  ws->SetTextLimit(box, control->textEntryMaxLength);
  ws->SetFont(box, font);
  ws->SetSelection(box, 0, -1);
  ws->SetFocus(box); // before the box is subclassed, so this focus leaves the state alone
  defaultEditProc = ws->SetProcedure(box, &IGraphicsWin::TextEntryProcedure);
  ws->SetUserData(box, kTextEntryMarker);
  textEntryWindow = box;
  textEntryControl = control;
  textEntryParam = param;
  textEntryInitialText = ws->GetText(box);
  textEntryShownValue = param ? param->Value() : 0.0;
  textEntryState = kTextEntryIdle; // a cancel requested while no box was open is not this box's
}

void IGraphicsWin::CancelTextEntry() {
  textEntryState = kTextEntryCancel;
}

std::intptr_t IGraphicsWin::TextEntryProcedure(NativeWindow hwnd, kw::Message& message) {
  kw::WindowSystem* ws = kw::CurrentWindowSystem();
  auto* self = reinterpret_cast<IGraphicsWin*>(ws->GetUserData(ws->GetParent(hwnd)));
  if (self == nullptr || self->textEntryWindow != hwnd || self->defaultEditProc == nullptr) {
    return ws->DefaultProcedure(hwnd, message);
  }
  using kw::MessageKind;
  switch (message.kind) {
  case MessageKind::FocusGained:
    self->textEntryState = kTextEntryFocused;
    break;
  case MessageKind::FocusLost:
    self->textEntryState = kTextEntryCommit;
    break;
  case MessageKind::KeyDown:
    if (message.key == kw::Key::Enter) {
      self->textEntryState = kTextEntryCommit;
      return 0;
    }
    if (message.key == kw::Key::Escape) {
      self->textEntryState = kTextEntryCancel;
      return 0;
    }
    break;
  case MessageKind::Character:
    if (self->textEntryParam != nullptr && message.character != U'\b' &&
        !AcceptsCharacter(self->textEntryParam->Kind(), message.character)) {
      return 0;
    }
    break;
  case MessageKind::Command:
    if (message.notification == 1) {
      self->textEntryState = kTextEntryCommit;
      return 0;
    }
    break;
  default:
    break;
  }
  return self->defaultEditProc(hwnd, message);
}

void IGraphicsWin::CompleteTextEntry() {
  kw::WindowSystem* ws = System();
  if (textEntryState == kTextEntryCommit) {
    std::u32string typed = kw::DecodeUtf8(ws->GetText(textEntryWindow));
    if (typed.size() > static_cast<std::size_t>(kMaxTextEntryRead)) typed.resize(kMaxTextEntryRead);
    const std::string text = kw::EncodeUtf8(typed);
    IControl* control = textEntryControl;
    IPlugParameter* param = textEntryParam;
    const bool unchanged = text == textEntryInitialText;
    const double shownValue = textEntryShownValue;
    CloseTextEntry();
    if (param != nullptr) {
      // The box shows a rounded value; committing it untouched would move the parameter to it.
      if (unchanged) return;
      double plain = 0.0;
      if (param->Kind() == ParameterKind::Bool || param->Kind() == ParameterKind::Enum) {
        int found = 0;
        if (param->ValueForDisplayText(text.c_str(), &found)) plain = found;
      } else {
        // The leading numeric part; 0 when there is none.
        plain = param->PlainFromDisplayedNumber(std::strtod(text.c_str(), nullptr), shownValue);
      }
      control->SetValueFromUser(param->ToNormalized(plain));
    } else {
      control->SetTextFromPlugin(text.c_str());
    }
    return;
  }
  if (textEntryState == kTextEntryCancel) {
    CloseTextEntry();
    return;
  }
  textEntryState = kTextEntryIdle;
}

void IGraphicsWin::CloseTextEntry() {
  kw::WindowSystem* ws = System();
  const NativeWindow box = textEntryWindow;
  if (defaultEditProc != nullptr) ws->SetProcedure(box, defaultEditProc);
  // What the box covered is drawn again at the next tick.
  if (textEntryControl != nullptr) textEntryControl->MarkDirty(false);
  textEntryWindow = NativeWindow::None;
  textEntryControl = nullptr;
  textEntryParam = nullptr;
  textEntryInitialText.clear();
  defaultEditProc = nullptr;
  textEntryState = kTextEntryIdle;
  const bool hadFocus = ws->GetFocus() == box;
  ws->DestroyWindow(box);
  // Keys typed next still reach the editor (and through it the host).
  if (hadFocus && window != NativeWindow::None) ws->SetFocus(window);
}

// ---- popups and dialogs ----

PopupMenu* IGraphicsWin::ShowPopupMenu(PopupMenu& menu, const Rect& rect) {
  ReleaseMouseCapture();
  kw::WindowSystem* ws = System();
  if (ws == nullptr || window == NativeWindow::None) return nullptr;
  kw::NativeMenu native;
  int nextId = 0;
  BuildNativeMenu(menu, native.entries, nextId);
  const kw::PointI at =
      ws->ClientToScreen(window, {static_cast<int>(rect.left), static_cast<int>(rect.bottom)});
  const std::optional<int> command = ws->TrackPopupMenu(native, at, window);
  PopupMenu* chosen = nullptr;
  if (command) {
    int counter = 0;
    chosen = FindChosen(menu, *command, counter);
  }
  const kw::RectI whole{0, 0, width, height};
  ws->Invalidate(window, &whole, false);
  return chosen;
}

void IGraphicsWin::PromptForFile(std::string& fileName, int action, std::string& directory,
                                 const char* extensions) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr) {
    if (action != kFileFolder) fileName.clear();
    return;
  }
  kw::FileDialogRequest request;
  if (action == kFileFolder) {
    request.kind = kw::FileDialogKind::Folder;
    if (const std::optional<std::string> folder = ws->ShowFileDialog(request)) directory = *folder;
    return;
  }
  if (window == NativeWindow::None) {
    fileName.clear();
    return;
  }
  if (directory.empty()) GetDesktopPath(directory);
  request.kind = action == kFileSave ? kw::FileDialogKind::Save : kw::FileDialogKind::Open;
  request.owner = window;
  request.initialFolder = directory;
  request.initialName = fileName;
  AddExtensionFilter(request, extensions ? extensions : "");
  if (action == kFileSave) {
    request.pathMustExist = true;
    request.overwritePrompt = true;
  } else {
    request.fileMustExist = true;
  }
  const std::optional<std::string> chosen = ws->ShowFileDialog(request);
  if (!chosen) {
    fileName.clear();
    return;
  }
  const std::string folder = FolderOf(*chosen);
  if (!folder.empty()) directory = folder;
  fileName = *chosen;
}

bool IGraphicsWin::PromptForColor(Color& color, const char* prompt) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr || window == NativeWindow::None) return false;
  if (!customColors) customColors = std::make_unique<std::array<kw::Rgb, 16>>();
  kw::ColorDialogRequest request;
  request.owner = window;
  request.initial = RgbOf(color);
  request.title = prompt ? prompt : "";
  request.customColors = customColors.get();
  const std::optional<kw::Rgb> chosen = ws->ShowColorDialog(request);
  if (!chosen) return false;
  color.red = chosen->red;
  color.green = chosen->green;
  color.blue = chosen->blue;
  return true;
}

bool IGraphicsWin::GetTextFromClipboard(std::string& text) {
  kw::WindowSystem* ws = System();
  const std::optional<std::string> clip = ws ? ws->GetClipboardText() : std::nullopt;
  if (!clip) {
    text.clear();
    return false;
  }
  text = kw::MakeValidUtf8(*clip);
  return true;
}

bool IGraphicsWin::OpenUrl(const char* url, const char* caption, const char* confirmText,
                           const char* errorText) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr || url == nullptr) return false;
  const std::string title = caption ? caption : "";
  if (confirmText != nullptr &&
      ws->ShowMessageBox(window, confirmText, title, kw::MessageBoxType::YesNo) !=
          kw::MessageBoxResult::Yes) {
    return false;
  }
  if (ws->HasInternetConnection() && ws->OpenUrl(url)) return true;
  if (errorText != nullptr) ws->ShowMessageBox(window, errorText, title, kw::MessageBoxType::Ok);
  return false;
}

int IGraphicsWin::ShowMessageBox(const char* text, const char* caption, int type) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr) return 0;
  if (!ws->IsWindow(mainWindow)) {
    mainWindow = NativeWindow::None;
    if (ws->IsWindow(parentWindow)) {
      mainWindow = ws->GetRootAncestor(parentWindow);
      mainWindowClassName = ws->GetClassName(mainWindow).substr(0, 127);
    } else if (!mainWindowClassName.empty()) {
      processId = static_cast<std::uint32_t>(getpid());
      for (NativeWindow top : ws->GetTopLevelWindows()) {
        if (ws->GetProcessId(top) == processId && ws->GetClassName(top) == mainWindowClassName) {
          mainWindow = top;
          break;
        }
      }
    }
  }
  return ws->ShowMessageBox(mainWindow, text ? text : "", caption ? caption : "", type);
}

void IGraphicsWin::GetHostPath(std::string& path) {
  path = FolderOf(kw::HostProgramFile());
}

void IGraphicsWin::GetPluginPath(std::string& path) {
  path = FolderOf(kw::ModuleFileContaining(moduleAddress));
}

void IGraphicsWin::GetDesktopPath(std::string& path) {
  path = Limited(kw::DesktopFolder());
}

void IGraphicsWin::GetAppDataPath(std::string& path, bool system) {
  path = Limited(kw::ApplicationDataFolder(system));
}
