/*
 * Opens a plug-in instance's editor inside a host window and carries changes both ways between
 * that editor and the host's control ports. The host finds the descriptor, Instantiate calls
 * Create, and the plain C functions below pass each later call to the object behind the handle.
 * Editor changes come in through the link set on the plug-in and leave as port writes; host
 * changes come in through PortEvent and only move controls. Window events are handled only while
 * the host keeps calling Idle.
 */
#include "bindings/lv2/IPlugLV2UI.h"

#include "IPlug/IPlugParameter.h"
#include "IPlug/PluginEntry.h"
#include "graphics/IGraphics.h"
#include "platform/window/SharedX11Screen.h"
#include "platform/window/X11Screen.h"

#include <cstdio>
#include <cstring>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/logger.h>
#include <memory>

namespace kw = korvel::window;

namespace {

// The feature list ends at a null entry, and a null list counts as empty. A feature that is
// present with null data gives the same result as one that is absent.
const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

} // namespace

IPlugLV2UI* IPlugLV2UI::Create(LV2UI_Write_Function write, LV2UI_Controller controller,
                               LV2UI_Widget* widget, const LV2_Feature* const* features) {
  LV2_Log_Logger logger{};
  lv2_log_logger_init(
      &logger, static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(features, LV2_URID__map))),
      static_cast<LV2_Log_Log*>(const_cast<void*>(FindFeature(features, LV2_LOG__log))));
  const auto fail = [&logger](const std::string& reason) -> IPlugLV2UI* {
    lv2_log_error(&logger, "%s: no editor: %s\n", PluginInfo().lv2.uri, reason.c_str());
    return nullptr;
  };
  void* parent = const_cast<void*>(FindFeature(features, LV2_UI__parent));
  auto* plug =
      static_cast<IPlugLV2*>(const_cast<void*>(FindFeature(features, LV2_INSTANCE_ACCESS_URI)));
  if (parent == nullptr) return fail("the host gives no parent window (ui:parent)");
  if (plug == nullptr)
    return fail("the host gives no access to the plug-in instance (instance-access)");
  if (write == nullptr || widget == nullptr) return fail("the host gives no write function");
  IGraphics* editor = plug->GetEditor();
  if (editor == nullptr) return fail("the plug-in has no editor");

  // From here on each failing return destroys this object, and the destructor undoes only what the
  // fields record: screenHeld is set after Hold has succeeded, so a failed Hold is not released.
  std::unique_ptr<IPlugLV2UI> ui(new IPlugLV2UI());
  ui->plug = plug;
  ui->editor = editor;
  ui->write = write;
  ui->controller = controller;
  ui->resize = static_cast<const LV2UI_Resize*>(FindFeature(features, LV2_UI__resize));
  ui->touch = static_cast<const LV2UI_Touch*>(FindFeature(features, LV2_UI__touch));
  std::string error;
  if (kw::SharedX11Screen::Hold(error) == nullptr) return fail(error);
  ui->screenHeld = true;
  // The instance laid its editor out before any UI existed, at whatever density was current then.
  editor->AdoptScreenDensity();
  ui->window = editor->OpenWindow(kw::FromNativePointer(parent));
  if (ui->window == kw::WindowHandle::None) return fail("its window does not open in the host's");
  // Linked only after the window has opened, so a size reported during opening does not reach this
  // object. The host is told the first size directly below.
  plug->SetUiLink(ui.get());
  if (ui->resize && ui->resize->ui_resize)
    ui->resize->ui_resize(ui->resize->handle, editor->Width(), editor->Height());
  *widget = kw::ToNativePointer(ui->window);
  return ui.release();
}

IPlugLV2UI::~IPlugLV2UI() {
  // The link goes first, so nothing the editor reports while closing reaches a half-destroyed
  // object. The shared screen is released last because the window lives on it.
  if (plug) plug->SetUiLink(nullptr);
  // After the host destroyed its window first, the editor has already closed.
  if (editor && editor->IsWindowOpen()) editor->CloseWindow();
  if (screenHeld) kw::SharedX11Screen::Release();
}

void IPlugLV2UI::WritePort(int index, float value) {
  const std::uint32_t port = static_cast<std::uint32_t>(plug->Layout().FirstParameter() + index);
  // Format 0 is LV2's plain float control value; the host takes the value from the pointer
  // together with its size.
  write(controller, port, sizeof value, 0, &value);
}

void IPlugLV2UI::PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                           const void* buffer) {
  if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
  const int index = static_cast<int>(port) - plug->Layout().FirstParameter();
  // Ports outside the parameter range, such as audio, enabled and latency, have no control to
  // move. If the first parameter were port 4, port 6 would be index 2 and port 3 would be dropped
  // as -1.
  if (index < 0 || index >= plug->Layout().parameters) return;
  float value = 0.0f;
  std::memcpy(&value, buffer, sizeof value);
  if (value != value) return; // NaN moves nothing
  // The port's next run() hands the value to the parameter; the controls follow at once.
  editor->UpdateControlsFromParameter(index, value, false);
}

// After the connection to the display is lost the UI is gone for the host, which decides what
// follows; idle dispatches and paints no more, and cleanup only frees what is left.
int IPlugLV2UI::Idle() {
  kw::X11Screen* screen = kw::SharedX11Screen::Current();
  if (screen == nullptr) return 1;
  screen->Dispatch();
  // Asked after Dispatch, because the events just handled may have closed the window or shown that
  // the connection is lost.
  return editor->IsWindowOpen() && !screen->ConnectionLost() ? 0 : 1;
}

// Without the touch feature the host sees no gesture bounds, but the values still reach it through
// WritePort.
void IPlugLV2UI::ParameterGesture(int index, bool begin) {
  if (touch == nullptr || touch->touch == nullptr) return;
  touch->touch(touch->handle, static_cast<std::uint32_t>(plug->Layout().FirstParameter() + index),
               begin);
}

void IPlugLV2UI::ParameterValue(int index, double normalized) {
  const IPlugParameter* parameter = plug->GetParameter(index);
  if (parameter == nullptr || index >= plug->Layout().parameters) return;
  // Ports carry plain values, not normalized ones: on a linear range of 0 to 10, 0.5 is written as
  // 5.
  WritePort(index, static_cast<float>(parameter->FromNormalized(normalized)));
}

// The parameters already hold the preset's plain values, so they are written without conversion,
// one port write for each.
void IPlugLV2UI::PresetChanged() {
  for (int i = 0; i < plug->Layout().parameters; ++i) {
    if (const IPlugParameter* parameter = plug->GetParameter(i))
      WritePort(i, static_cast<float>(parameter->Value()));
  }
}

void IPlugLV2UI::EditorSize(int width, int height) {
  if (resize == nullptr || resize->ui_resize == nullptr) return;
  resize->ui_resize(resize->handle, width, height);
}

// ---- the C entry point ----

namespace {

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  const std::string uri = pluginUri ? pluginUri : "";
  // The stereo and the mono plug-in share this UI, so either URI is accepted.
  if (uri != PluginInfo().lv2.uri && uri != LV2MonoUri(PluginInfo().lv2.uri)) return nullptr;
  try {
    return IPlugLV2UI::Create(write, controller, widget, features);
  } catch (...) {
    // Nothing may leave through the C entry point; the host sees no UI.
    return nullptr;
  }
}

void Cleanup(LV2UI_Handle ui) {
  delete static_cast<IPlugLV2UI*>(ui);
}

void PortEvent(LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t format,
               const void* buffer) {
  static_cast<IPlugLV2UI*>(ui)->PortEvent(port, size, format, buffer);
}

int Idle(LV2UI_Handle ui) {
  return static_cast<IPlugLV2UI*>(ui)->Idle();
}

const void* ExtensionData(const char* uri) {
  // Static, because the host keeps using the returned pointer after this call.
  static const LV2UI_Idle_Interface idle{Idle};
  if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idle;
  return nullptr;
}

} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
  // The descriptor points into this string, so both are static and the string is built first.
  // Hosts count the index up until they get null, so only index 0 answers.
  static const std::string uri = LV2UiUri(PluginInfo().lv2.uri);
  static const LV2UI_Descriptor descriptor{uri.c_str(), Instantiate, Cleanup, PortEvent,
                                           ExtensionData};
  return index == 0 ? &descriptor : nullptr;
}
