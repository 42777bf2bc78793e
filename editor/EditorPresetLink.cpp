/*
 * Passes redraw and save-name requests to the graphics object; with a null pointer the redraw does
 * nothing and the name comes back empty.
 */
#include "editor/EditorPresetLink.h"

#include "graphics/IGraphics.h"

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
