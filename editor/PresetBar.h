#pragma once

#include "editor/EditorPresetLink.h"
#include "editor/PWButton.h"

#include <vector>

class PWPresetMenu;
class PWPresetsManager;

// A flat, momentary icon button of the preset bar that sends one command to the presets
// manager when released: previous, next or save.
class PWPresetButton : public PWButton {
public:
  static constexpr int kCommandPrevious = 1000;
  static constexpr int kCommandNext = 1001;
  static constexpr int kCommandSave = 1003;

  PWPresetButton(IPlugBase* plug, const Rect& rect, const char* glyph, int commandCode);
  ~PWPresetButton() override;

  void MouseUp(int x, int y, const MouseModifiers& mods) override;
  bool Draw(cairo_t* cr) override;

  void SetPresetsManager(PWPresetsManager* manager) { presetsManager = manager; }

private:
  int commandCode;
  PWPresetsManager* presetsManager = nullptr;
};

// The strip along the bottom of the editor: power button, previous and next, the name box,
// save, and the resize grip. Owned by the plug-in; its controls belong to the graphics object.
// The bar also links the presets manager to the editor (redraws, the save dialog); the plug-in
// destroys the manager before the bar, so the manager never calls a link that is gone.
class PresetBar {
public:
  PresetBar(IPlugBase* plug, const Rect& barRect, int bypassParamIdx, PWPresetsManager* manager,
            bool drawStrip);
  PresetBar(const PresetBar&) = delete;
  PresetBar& operator=(const PresetBar&) = delete;

  PWPresetMenu* Menu() const { return menu; }

  // The bar's control rectangles at DPI scale `s`, in the order the bar attaches its controls
  // (the strip first when `drawStrip`): the one place its layout is written.
  static std::vector<Rect> LayoutRects(const Rect& barRect, double s, bool drawStrip);

private:
  PWPresetsManager* presetsManager;
  PWPresetMenu* menu = nullptr;
  PWPowerButton* powerButton = nullptr;
  PWPresetButton* previousButton = nullptr;
  PWPresetButton* nextButton = nullptr;
  PWPresetButton* saveButton = nullptr;
  EditorPresetLink editorLink;
};
