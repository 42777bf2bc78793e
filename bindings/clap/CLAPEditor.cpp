/*
 * Ties the plug-in's IGraphics editor to the gui, timer and descriptor calls of a CLAP host. The C
 * functions at the end look up the instance's CLAPEditor and forward to it. Create takes hold of
 * the shared X11 screen and the host's timer, SetParent opens the window, and from then on
 * Dispatch, reached from the timer and the descriptor, runs the editor and notices a window the
 * host has destroyed. Sizes from the host come in through SetSize and the editor's own go out
 * through EditorSize; sizingFromHost keeps the first from setting off the second.
 */
#include "bindings/clap/CLAPEditor.h"

#include "bindings/clap/CLAPInstance.h"
#include "bindings/clap/CLAPWindowVisibility.h"
#include "editor/PWCornerResizer.h"
#include "graphics/IGraphics.h"
#include "platform/window/SharedX11Screen.h"
#include "platform/window/X11Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kw = korvel::window;

namespace {

// The cast is unchecked, so T has to be the struct that belongs to `id`.
template <typename T>
const T* HostExtension(const clap_host* host, const char* id) {
  if (!host || !host->get_extension) return nullptr;
  return static_cast<const T*>(host->get_extension(host, id));
}

} // namespace

std::unique_ptr<CLAPEditor> CLAPEditor::Create(IPlugCLAP& plug, const clap_host* host,
                                               std::string& error) {
  IGraphics* editor = plug.GetEditor();
  if (!editor) {
    error = "the plug-in has no editor";
    return nullptr;
  }
  const auto* timers = HostExtension<clap_host_timer_support>(host, CLAP_EXT_TIMER_SUPPORT);
  // Both calls are required here because the destructor uses unregister_timer without testing it
  // again.
  if (!timers || !timers->register_timer || !timers->unregister_timer) {
    error = "the host offers no timer-support to run the editor from";
    return nullptr;
  }
  // From here on an early return destroys `gui`, and the destructor gives back just what the
  // members record as acquired.
  std::unique_ptr<CLAPEditor> gui(new CLAPEditor());
  gui->plug = &plug;
  gui->editor = editor;
  gui->host = host;
  gui->hostGui = HostExtension<clap_host_gui>(host, CLAP_EXT_GUI);
  gui->timers = timers;
  gui->fds = HostExtension<clap_host_posix_fd_support>(host, CLAP_EXT_POSIX_FD_SUPPORT);
  kw::X11Screen* screen = kw::SharedX11Screen::Hold(error);
  if (!screen) return nullptr;
  gui->screenHeld = true;
  // Half a frame: the editor's own timers fire at most that late.
  const auto period = static_cast<std::uint32_t>(std::max(5, 500 / editor->FrameRate()));
  // At 60 frames a second the period is 500 / 60 = 8 ms; rates above 100 stay at the floor of 5
  // ms.
  if (!timers->register_timer(host, period, &gui->timer)) {
    // Whatever the failed call left in the id, the destructor must not unregister it.
    gui->timer = CLAP_INVALID_ID;
    error = "the host did not register the editor's timer";
    return nullptr;
  }
  // Without the descriptor's calls the timer still drains the connection, only later.
  if (gui->fds && gui->fds->register_fd &&
      gui->fds->register_fd(host, screen->ConnectionFd(), CLAP_POSIX_FD_READ))
    gui->fd = screen->ConnectionFd();
  // The instance laid its editor out before any screen existed, at whatever density was current.
  editor->AdoptScreenDensity();
  return gui;
}

// The link is cut first, so closing the window no longer reaches this object through EditorSize.
// The screen is released last, because the window and the watched descriptor depend on its
// connection.
CLAPEditor::~CLAPEditor() {
  if (plug) plug->SetEditorLink(nullptr);
  // After the host destroyed its window first, the editor has already closed.
  if (editor && editor->IsWindowOpen()) editor->CloseWindow();
  // The scale was this gui's host's; the next gui starts from the screen's density.
  if (editor) editor->SetHostDensity(0.0);
  // fd is set only after register_fd succeeded; otherwise it is still -1 and there is nothing to
  // undo.
  if (fd >= 0 && fds && fds->unregister_fd) fds->unregister_fd(host, fd);
  if (timer != CLAP_INVALID_ID) timers->unregister_timer(host, timer);
  if (screenHeld) kw::SharedX11Screen::Release();
}

// The link is set only once the window is open, so layout changes before that do not reach the
// host as resize requests.
bool CLAPEditor::SetParent(unsigned long parent) {
  if (parent == 0 || editor->IsWindowOpen()) return false;
  window = editor->OpenWindow(static_cast<kw::WindowHandle>(parent));
  if (window == kw::WindowHandle::None) return false;
  plug->SetEditorLink(this);
  // Handles the new window's first events now instead of at the next timer call.
  Dispatch();
  return true;
}

bool CLAPEditor::SetScale(double scale) {
  // The negated range test also refuses NaN, which fails both comparisons.
  if (!(scale >= kMinHostScale && scale <= kMaxHostScale)) return false;
  editor->SetHostDensity(scale);
  // Sized at once, for the host's get_size before set_parent; an open editor asks the host for
  // the new size.
  editor->AdoptScreenDensity();
  return true;
}

void CLAPEditor::Size(std::uint32_t& width, std::uint32_t& height) const {
  // A negative size would turn into a huge unsigned number, hence the floor of 0.
  width = static_cast<std::uint32_t>(std::max(0, editor->Width()));
  height = static_cast<std::uint32_t>(std::max(0, editor->Height()));
}

void CLAPEditor::ResizeHints(clap_gui_resize_hints& hints) const {
  hints.can_resize_horizontally = true;
  hints.can_resize_vertically = true;
  hints.preserve_aspect_ratio = true;
  // The ratio comes from the unscaled size, so rounding at the current scale does not shift it.
  hints.aspect_ratio_width = static_cast<std::uint32_t>(editor->BaseWidth());
  hints.aspect_ratio_height = static_cast<std::uint32_t>(editor->BaseHeight());
}

double CLAPEditor::ScaleFor(std::uint32_t width, std::uint32_t height) const {
  // The floor of 1 keeps the divisions defined. With a base of 800 x 600, an offer of 1000 x 900
  // gives min(1.25, 1.5) = 1.25, before the limits apply.
  const double base = std::max(1, editor->BaseWidth());
  const double baseHeight = std::max(1, editor->BaseHeight());
  // The side that limits the size decides, so the editor fits what the host offers.
  const double scale = std::min(width / base, height / baseHeight);
  return std::clamp(scale, PWCornerResizer::kMinScale, PWCornerResizer::kMaxScale);
}

// In that example 1000 x 900 becomes 1000 x 750. An offer below the smallest scale comes back
// larger than asked.
void CLAPEditor::AdjustSize(std::uint32_t& width, std::uint32_t& height) const {
  const double scale = ScaleFor(width, height);
  width = static_cast<std::uint32_t>(std::lround(editor->BaseWidth() * scale));
  height = static_cast<std::uint32_t>(std::lround(editor->BaseHeight() * scale));
}

// Takes only a size that AdjustSize leaves unchanged; another one is refused before the editor is
// touched, as 1000 x 900 would be on a base of 800 x 600.
bool CLAPEditor::SetSize(std::uint32_t width, std::uint32_t height) {
  std::uint32_t w = width, h = height;
  AdjustSize(w, h);
  if (w != width || h != height) return false;
  // The host's own size: it is not asked for again.
  sizingFromHost = true;
  plug->RestoreEditorScale(ScaleFor(width, height));
  // Cleared before Dispatch, so a resize the user makes during it is passed to the host again.
  sizingFromHost = false;
  Dispatch();
  return true;
}

// Changes only the window's visibility. It fails before SetParent and after Dispatch has noticed
// the loss of the window, as `window` is None in both cases.
bool CLAPEditor::Show() {
  kw::X11Screen* screen = kw::SharedX11Screen::Current();
  if (screen == nullptr || window == kw::WindowHandle::None) return false;
  SetX11WindowShown(*screen, window, true);
  return true;
}

// The window stays open while hidden, so Show can bring it back without another SetParent.
bool CLAPEditor::Hide() {
  kw::X11Screen* screen = kw::SharedX11Screen::Current();
  if (screen == nullptr || window == kw::WindowHandle::None) return false;
  SetX11WindowShown(*screen, window, false);
  return true;
}

void CLAPEditor::OnTimer(clap_id id) {
  if (id == timer) Dispatch();
}

// The flags are not needed, since the descriptor is registered for reading alone.
void CLAPEditor::OnFd(int descriptor, std::uint32_t) {
  if (descriptor == fd) Dispatch();
}

// The call to closed() comes last because the host may answer it by destroying this editor.
// Callers must likewise use no member after Dispatch returns.
void CLAPEditor::Dispatch() {
  if (kw::X11Screen* screen = kw::SharedX11Screen::Current()) screen->Dispatch();
  // A host that destroyed its window took ours with it; the host hears the editor is gone.
  if (window != kw::WindowHandle::None && !editor->IsWindowOpen()) {
    // Forgetting the window before the callback makes the notice go out once; later calls see None
    // and skip this block.
    window = kw::WindowHandle::None;
    plug->SetEditorLink(nullptr);
    if (hostGui && hostGui->closed) hostGui->closed(host, true);
  }
}

void CLAPEditor::EditorSize(int width, int height) {
  // Sizes of zero or less are dropped before the casts to unsigned.
  if (sizingFromHost || !hostGui || !hostGui->request_resize || width <= 0 || height <= 0) return;
  hostGui->request_resize(host, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height));
}

// ---- the C tables ----

namespace {

// Null before the gui is created and after it is destroyed, so the forwarding functions below test
// the result.
CLAPEditor* Gui(const clap_plugin* plugin) {
  CLAPInstance* instance = CLAPInstance::From(plugin);
  return instance ? instance->editor.get() : nullptr;
}

bool IsApiSupported(const clap_plugin*, const char* api, bool isFloating) {
  return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !isFloating;
}

bool PreferredApi(const clap_plugin*, const char** api, bool* isFloating) {
  if (!api || !isFloating) return false;
  *api = CLAP_WINDOW_API_X11;
  *isFloating = false;
  return true;
}

// A second create without a destroy in between is refused, so an existing editor is not replaced.
bool Create(const clap_plugin* plugin, const char* api, bool isFloating) {
  CLAPInstance* instance = CLAPInstance::From(plugin);
  if (!instance || !instance->plug || instance->editor || !IsApiSupported(plugin, api, isFloating))
    return false;
  try {
    std::string error;
    instance->editor = CLAPEditor::Create(*instance->plug, instance->host, error);
    if (!instance->editor)
      std::fprintf(stderr, "%s: no editor: %s\n", plugin->desc->name, error.c_str());
  } catch (...) {
    // Nothing may leave through the C interface; the host sees no editor.
    instance->editor.reset();
  }
  return instance->editor != nullptr;
}

// The reset runs ~CLAPEditor, which closes the window and gives back the timer, the descriptor and
// the screen.
void Destroy(const clap_plugin* plugin) {
  if (CLAPInstance* instance = CLAPInstance::From(plugin)) instance->editor.reset();
}

bool SetScale(const clap_plugin* plugin, double scale) {
  CLAPEditor* gui = Gui(plugin);
  return gui && gui->SetScale(scale);
}

bool GetSize(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) {
  CLAPEditor* gui = Gui(plugin);
  if (!gui || !width || !height) return false;
  gui->Size(*width, *height);
  return true;
}

bool CanResize(const clap_plugin* plugin) {
  return Gui(plugin) != nullptr;
}

bool GetResizeHints(const clap_plugin* plugin, clap_gui_resize_hints* hints) {
  CLAPEditor* gui = Gui(plugin);
  if (!gui || !hints) return false;
  gui->ResizeHints(*hints);
  return true;
}

bool AdjustSize(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height) {
  CLAPEditor* gui = Gui(plugin);
  if (!gui || !width || !height) return false;
  gui->AdjustSize(*width, *height);
  return true;
}

bool SetSize(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height) {
  CLAPEditor* gui = Gui(plugin);
  return gui && gui->SetSize(width, height);
}

// The api string is compared before window->x11 is read, because clap_window keeps its handles in
// a union.
bool SetParent(const clap_plugin* plugin, const clap_window* window) {
  CLAPEditor* gui = Gui(plugin);
  if (!gui || !window || !window->api || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0)
    return false;
  try {
    return gui->SetParent(window->x11);
  } catch (...) {
    return false;
  }
}

// Embedded only: there is no floating window to keep above another.
bool SetTransient(const clap_plugin*, const clap_window*) {
  return false;
}

// A title is for a floating window, which Create refuses.
void SuggestTitle(const clap_plugin*, const char*) {}

bool Show(const clap_plugin* plugin) {
  CLAPEditor* gui = Gui(plugin);
  return gui && gui->Show();
}

bool Hide(const clap_plugin* plugin) {
  CLAPEditor* gui = Gui(plugin);
  return gui && gui->Hide();
}

void OnTimer(const clap_plugin* plugin, clap_id timer) {
  if (CLAPEditor* gui = Gui(plugin)) gui->OnTimer(timer);
}

void OnFd(const clap_plugin* plugin, int fd, std::uint32_t flags) {
  if (CLAPEditor* gui = Gui(plugin)) gui->OnFd(fd, flags);
}

} // namespace

const void* CLAPEditorExtension(const char* id) {
  // The entries are positional and must follow the order of the struct's members. The tables are
  // static, so the host may keep the returned pointers.
  static const clap_plugin_gui gui{IsApiSupported, PreferredApi, Create,    Destroy,
                                   SetScale,       GetSize,      CanResize, GetResizeHints,
                                   AdjustSize,     SetSize,      SetParent, SetTransient,
                                   SuggestTitle,   Show,         Hide};
  static const clap_plugin_timer_support timerSupport{OnTimer};
  static const clap_plugin_posix_fd_support fdSupport{OnFd};
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timerSupport;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &fdSupport;
  return nullptr;
}
