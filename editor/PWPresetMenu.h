#pragma once

#include "editor/PWControl.h"
#include "graphics/PopupMenu.h"
#include "presets/PresetMenu.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PWPresetsManager;

// The preset bar's name box: shows the current preset name (or a message from the presets
// manager) and opens the list of presets when clicked.
class PWPresetMenu : public PWControl, public PresetMenu {
public:
  PWPresetMenu(IPlugBase* plug, const Rect& rect);
  ~PWPresetMenu() override;

  void MouseDown(int x, int y, const MouseModifiers& mods) override;
  bool Draw(cairo_t* cr) override;

  // Safe to call from the thread that restores state while the box paints.
  void ShowText(const std::string& text) override;
  void ClearEntries() override;
  void AddEntry(const std::string& name) override;
  void SetEntryCount(int count) override { entryCount = count; }
  void MarkEntry(int index) override;
  int ChosenIndex() const override { return chosenEntry; }

  void SetPresetsManager(PWPresetsManager* manager) { presetsManager = manager; }
  std::string Caption() const;
  // The list as it will open: one item per entry, the marked one ticked.
  const PopupMenu& Menu() const { return *popupMenu; }

private:
  struct Entry {
    std::string name;
    bool checked = false;
  };
  void RebuildPopup();

  PWPresetsManager* presetsManager = nullptr;
  std::vector<Entry> entries;
  std::unique_ptr<PopupMenu> popupMenu;
  mutable std::mutex captionLock;
  std::string caption;
  double fontSize = 12.0;
  int chosenEntry = 0;
  int entryCount = 0;
};
