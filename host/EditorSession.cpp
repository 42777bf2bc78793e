/*
 * Builds an editor session in a fixed order: create the object, get its GUI interface, connect the
 * instance, read the size, make the frame, hand over the container, paint. A step that fails sets
 * the error text and returns null, and dropping the half-built session runs the destructor, which
 * copes with members not yet set. Idle and Reopen use the GUI and container unchecked, so they
 * need a session that Open returned.
 */
#include "host/EditorSession.h"

#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/window/HeadlessScreen.h"
#include "platform/window/WindowSystem.h"

#include <cmath>

namespace kw = korvel::window;

std::unique_ptr<EditorSession> EditorSession::Open(const PluginModule& module,
                                                   PluginInstance& instance,
                                                   kw::HeadlessScreen& screen, std::string& error) {
  // Capturing by reference holds because the frame maker is only called during the other overload
  // and is not kept in the session.
  const auto makeFrame = [&screen](int width, int height) {
    return screen.CreateFrame({0, 0, width, height});
  };
  return Open(module, instance, screen, makeFrame, error);
}

std::unique_ptr<EditorSession>
EditorSession::Open(const PluginModule& module, PluginInstance& instance, kw::WindowSystem& screen,
                    const FrameMaker& makeFrame, std::string& error) {
  const AAX_CCreateObjectProc create = module.Effect()->ProcPtr(AAX_eProcPtrID_Create_EffectGUI);
  if (!create) {
    error = "the plug-in registered no editor";
    return nullptr;
  }
  std::unique_ptr<EditorSession> session(new EditorSession(screen));
  session->object.reset(create());
  void* found = nullptr;
  if (!session->object ||
      session->object->QueryInterface(AAX_IID_EffectGUI, &found) != AAX_SUCCESS || !found) {
    error = "the plug-in could not create its editor object";
    return nullptr;
  }
  session->gui = static_cast<AAX_IEffectGUI*>(found);
  if (session->gui->Initialize(&instance.Effect()) != AAX_SUCCESS) {
    error = "the plug-in's editor object did not connect to its instance";
    return nullptr;
  }
  const AAX_Point size = session->ViewSize();
  // The negated form also refuses NaN, for which both comparisons are false. A size of 0.5 x 300
  // is refused, 1 x 1 passes.
  if (!(size.horz >= 1.0f && size.vert >= 1.0f)) {
    error = "the plug-in has no editor to show";
    return nullptr;
  }
  session->frame =
      makeFrame(static_cast<int>(std::lround(size.horz)), static_cast<int>(std::lround(size.vert)));
  if (session->frame == kw::WindowHandle::None) {
    error = "the host's plug-in window could not be made";
    return nullptr;
  }
  session->container = std::make_unique<HostViewContainer>(screen, session->frame);
  session->gui->SetViewContainer(session->container.get());
  // The editor has to create its window inside SetViewContainer, because the frame's child list is
  // read straight afterwards.
  if (session->View() == kw::WindowHandle::None) {
    error = "the plug-in's editor window did not open";
    return nullptr;
  }
  session->PaintPending(session->frame);
  return session;
}

EditorSession::~EditorSession() {
  // The container is withdrawn while it and the frame still exist. The GUI pointer points into the
  // object, so it must not be used after the reset, and the frame goes last.
  if (gui) {
    gui->SetViewContainer(nullptr);
    gui->Uninitialize();
  }
  object.reset();
  if (frame != kw::WindowHandle::None) screen.DestroyWindow(frame);
}

kw::WindowHandle EditorSession::View() const {
  const std::vector<kw::WindowHandle> children = screen.GetChildren(frame);
  return children.empty() ? kw::WindowHandle::None : children.front();
}

AAX_Point EditorSession::ViewSize() const {
  AAX_Point size;
  gui->GetViewSize(&size);
  return size;
}

void EditorSession::Idle() {
  // Resizing comes first so that the same pass paints at the new size.
  container->ApplyPendingSize();
  PaintPending(frame);
}

void EditorSession::Reopen() {
  gui->SetViewContainer(nullptr);
  gui->SetViewContainer(container.get());
  PaintPending(frame);
}

void EditorSession::PaintPending(kw::WindowHandle window) {
  // The parent is painted before its child list is read, so children created by that paint are
  // included.
  screen.UpdateNow(window);
  for (kw::WindowHandle child : screen.GetChildren(window))
    PaintPending(child);
}
