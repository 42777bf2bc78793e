#include "editor/EditorPresetLink.h"

#include "graphics/IGraphics.h"
#include "platform/window/ModalTypes.h"

void EditorPresetLink::MarkAllControlsDirty() {
  if (graphics) graphics->MarkAllControlsDirty();
}

std::string EditorPresetLink::PromptForSaveFile(const std::string& fileName,
                                                const std::string& directory,
                                                const std::string& extensions) {
  if (!graphics) return {};
  // Working copies, since the parameters are const; only name is returned, so any change to folder
  // is dropped.
  std::string name = fileName;
  std::string folder = directory;
  graphics->PromptForFile(name, IGraphics::kFileSave, folder, extensions.c_str());
  return name;
}

void EditorPresetLink::ShowMessage(const std::string& text) {
  if (graphics)
    graphics->ShowMessageBox(text.c_str(), "Save preset", korvel::window::MessageBoxType::Ok);
}
