#pragma once

#include "presets/PresetEditorLink.h"

class IGraphics;

// Lets the presets manager redraw the editor and ask for a file name through the window
// layer's save dialog and message box.
class EditorPresetLink : public PresetEditorLink {
public:
  explicit EditorPresetLink(IGraphics* graphics) : graphics(graphics) {}

  // [host or ui thread]
  void MarkAllControlsDirty() override;
  // [ui thread]
  std::string PromptForSaveFile(const std::string& fileName, const std::string& directory,
                                const std::string& extensions) override;
  // [ui thread]
  void ShowMessage(const std::string& text) override;

private:
  IGraphics* graphics; // not owned
};
