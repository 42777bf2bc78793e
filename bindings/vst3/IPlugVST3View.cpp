#include "bindings/vst3/IPlugVST3View.h"

#include "bindings/vst3/IPlugVST3.h"
#include "graphics/IGraphics.h"
#include "platform/window/SharedX11Screen.h"
#include "platform/window/X11Screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace vst3;
namespace kw = korvel::window;

IPlugVST3View::IPlugVST3View(IPlugVST3& owner) : plug(owner) {
  static_cast<IComponent&>(plug).addRef();
}

IPlugVST3View::~IPlugVST3View() {
  Detach();
  // The factor was this view's host's; the next view starts from the screen's density.
  if (IGraphics* editor = plug.GetEditor()) editor->SetHostDensity(0.0);
  setFrame(nullptr);
  static_cast<IComponent&>(plug).release();
}

tresult IPlugVST3View::queryInterface(const TUID iid, void** object) {
  if (object == nullptr) return kInvalidArgument;
  *object = nullptr;
  if (FUnknown::iid.Matches(iid) || IPlugView::iid.Matches(iid))
    *object = static_cast<IPlugView*>(this);
  else if (IPlugViewContentScaleSupport::iid.Matches(iid))
    *object = static_cast<IPlugViewContentScaleSupport*>(this);
  else if (linux_loop::IEventHandler::iid.Matches(iid))
    *object = static_cast<linux_loop::IEventHandler*>(this);
  else if (linux_loop::ITimerHandler::iid.Matches(iid))
    *object = static_cast<linux_loop::ITimerHandler*>(this);
  else
    return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 IPlugVST3View::addRef() {
  return references.fetch_add(1) + 1;
}

uint32 IPlugVST3View::release() {
  const uint32 left = references.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type) {
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::setFrame(IPlugFrame* newFrame) {
  if (newFrame) newFrame->addRef();
  if (frame) frame->release();
  frame = newFrame;
  return kResultOk;
}

tresult IPlugVST3View::attached(void* parent, FIDString type) {
  if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
  if (window != kw::WindowHandle::None) return kResultFalse;
  IGraphics* editor = plug.GetEditor();
  if (editor == nullptr || frame == nullptr) return kResultFalse;
  linux_loop::IRunLoop* loop = nullptr;
  if (frame->queryInterface(linux_loop::IRunLoop::iid.Text(), reinterpret_cast<void**>(&loop)) !=
          kResultOk ||
      loop == nullptr)
    return kResultFalse;
  std::string error;
  kw::X11Screen* screen = kw::SharedX11Screen::Hold(error);
  if (screen == nullptr) {
    loop->release();
    return kResultFalse;
  }
  screenHeld = true;
  runLoop = loop;
  // The instance laid its editor out before any view existed, at whatever density was current.
  editor->AdoptScreenDensity();
  window = editor->OpenWindow(kw::FromNativePointer(parent));
  if (window == kw::WindowHandle::None) {
    Detach();
    return kResultFalse;
  }
  plug.SetView(this);
  runLoop->registerEventHandler(this, screen->ConnectionFd());
  runLoop->registerTimer(this, kTimerMilliseconds);
  return kResultOk;
}

void IPlugVST3View::Detach() {
  if (runLoop) {
    runLoop->unregisterTimer(this);
    runLoop->unregisterEventHandler(this);
    runLoop->release();
    runLoop = nullptr;
  }
  if (window != kw::WindowHandle::None) {
    plug.SetView(nullptr);
    IGraphics* editor = plug.GetEditor();
    // After the host destroyed its window first, the editor has already closed.
    if (editor && editor->IsWindowOpen()) editor->CloseWindow();
    window = kw::WindowHandle::None;
  }
  if (screenHeld) {
    kw::SharedX11Screen::Release();
    screenHeld = false;
  }
}

tresult IPlugVST3View::removed() {
  Detach();
  return kResultOk;
}

tresult IPlugVST3View::getSize(ViewRect* size) {
  IGraphics* editor = plug.GetEditor();
  if (size == nullptr || editor == nullptr) return kInvalidArgument;
  *size = ViewRect{0, 0, editor->Width(), editor->Height()};
  return kResultOk;
}

double IPlugVST3View::ScaleForWidth(int width) const {
  IGraphics* editor = plug.GetEditor();
  const int base = editor ? editor->BaseWidth() : 0;
  if (base <= 0) return kMinUserScale;
  return std::clamp(static_cast<double>(width) / base, kMinUserScale, kMaxUserScale);
}

tresult IPlugVST3View::setContentScaleFactor(float factor) {
  IGraphics* editor = plug.GetEditor();
  if (editor == nullptr || !(factor >= kMinContentScale && factor <= kMaxContentScale))
    return kInvalidArgument;
  editor->SetHostDensity(factor);
  // Sized at once, for the host's getSize before it attaches the view; an open view asks the
  // frame for the new size.
  editor->AdoptScreenDensity();
  return kResultOk;
}

tresult IPlugVST3View::checkSizeConstraint(ViewRect* rect) {
  IGraphics* editor = plug.GetEditor();
  if (rect == nullptr || editor == nullptr) return kInvalidArgument;
  const double scale = ScaleForWidth(rect->Width());
  rect->right = rect->left + static_cast<int32>(std::lround(editor->BaseWidth() * scale));
  rect->bottom = rect->top + static_cast<int32>(std::lround(editor->BaseHeight() * scale));
  return kResultOk;
}

tresult IPlugVST3View::onSize(ViewRect* newSize) {
  IGraphics* editor = plug.GetEditor();
  if (newSize == nullptr || editor == nullptr) return kInvalidArgument;
  if (newSize->Width() == editor->Width() && newSize->Height() == editor->Height())
    return kResultOk;
  // The host sized the view: the editor follows without asking the host again.
  resizingFromHost = true;
  plug.RestoreEditorScale(ScaleForWidth(newSize->Width()));
  resizingFromHost = false;
  return kResultOk;
}

void IPlugVST3View::RequestSize(int width, int height) {
  if (resizingFromHost || frame == nullptr) return;
  ViewRect rect{0, 0, width, height};
  frame->resizeView(this, &rect);
}

void IPlugVST3View::onFDIsSet(linux_loop::FileDescriptor) {
  if (kw::X11Screen* screen = kw::SharedX11Screen::Current()) screen->Dispatch();
}

void IPlugVST3View::onTimer() {
  if (kw::X11Screen* screen = kw::SharedX11Screen::Current()) screen->Dispatch();
}
