#pragma once

#include <string>

// What the presets manager needs from the editor beyond the core's view of the graphics object:
// a full redraw after a preset is applied, the save dialog and a message box. The editor implements
// it and hands it to the manager; without it the manager skips the redraw and "save as" does
// nothing.
class PresetEditorLink {
public:
  PresetEditorLink() = default;
  PresetEditorLink(const PresetEditorLink&) = delete;
  PresetEditorLink& operator=(const PresetEditorLink&) = delete;
  virtual ~PresetEditorLink() = default;

  // After a preset is applied, also while the host restores the state.
  // [host or ui thread]
  virtual void MarkAllControlsDirty() = 0;
  // A file dialog in save mode, pre-set to fileName in directory, offering the space-separated
  // extensions (without dots). Returns the chosen path, or "" when the user cancelled.
  // [ui thread]
  virtual std::string PromptForSaveFile(const std::string& fileName, const std::string& directory,
                                        const std::string& extensions) = 0;
  // A message the user confirms, such as why a name typed into the save dialog was refused.
  // [ui thread]
  virtual void ShowMessage(const std::string& text) = 0;
};
