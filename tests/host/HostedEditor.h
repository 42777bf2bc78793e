#pragma once

#include "ModuleReference.h"
#include "host/EditorSession.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/window/HeadlessScreen.h"

#include <memory>
#include <string>

namespace korvel::test {

// The editor's size in pixels at each screen density it is tested at; below 96 dpi it keeps
// its 96 dpi size.
struct EditorSizeAtDensity {
  int dpi;
  int width;
  int height;
};
inline constexpr EditorSizeAtDensity kEditorSizes[] = {
    {72, 740, 190}, {96, 740, 190}, {120, 925, 237}, {144, 1110, 285}};

// The real module with one stereo instance at 48 kHz and its editor open in a host window on a
// headless screen, as korvel-host's editor command runs it. Opened and closed on the thread
// that drives the screen.
struct HostedEditor {
  // False with the reason when the module, the instance or the editor does not come up.
  bool Start(int dpi, std::string& error) {
    screen = std::make_unique<korvel::window::HeadlessScreen>(
        korvel::window::HeadlessScreenSettings{dpi, dpi});
    PluginModule::Options options;
    options.windowSystem = static_cast<korvel::window::WindowSystem*>(screen.get());
    module = LoadKorvelModule(error, options);
    if (!module) return false;
    instance = PluginInstance::Create(*module, 2, 48000.0, error);
    if (!instance) return false;
    session = EditorSession::Open(*module, *instance, *screen, error);
    if (!session) return false;
    instance->Automation().ClearEvents();
    return true;
  }

  // The editor first, the screen last: the instance and the editor run on it.
  void Stop() {
    session.reset();
    instance.reset();
    module.reset();
    screen.reset();
  }

  ~HostedEditor() { Stop(); }

  std::unique_ptr<korvel::window::HeadlessScreen> screen;
  std::unique_ptr<PluginModule> module;
  std::unique_ptr<PluginInstance> instance;
  std::unique_ptr<EditorSession> session;
};

} // namespace korvel::test
