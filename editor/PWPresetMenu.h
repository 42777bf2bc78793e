#pragma once

#include "editor/PWControl.h"
#include "graphics/PopupMenu.h"
#include "presets/PresetMenu.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PWPresetsManager;

// The preset bar's name box: shows the current preset name (or a message from the presets
// manager) and opens the list of presets when clicked.
//
// Threads: clicks and drawing run on the user-interface thread; the presets manager also calls
// ShowText and MarkEntry from the thread that restores the plug-in state. Caption and entries
// are kept under one lock, which is never held while the list is open (the menu is modal, and a
// state restore must not wait for the user).
class PWPresetMenu : public PWControl, public PresetMenu {
public:
  PWPresetMenu(IPlugBase* plug, const Rect& rect);
  ~PWPresetMenu() override;

  void MouseDown(int x, int y, const MouseModifiers& mods) override;
  bool Draw(cairo_t* cr) override;

  void ShowText(const std::string& text) override;
  void ClearEntries() override;
  void AddEntry(const std::string& name) override;
  void SetEntryCount(int count) override { entryCount = count; }
  void MarkEntry(int index) override;
  int ChosenIndex() const override { return chosenEntry; }

  void SetPresetsManager(PWPresetsManager* manager) { presetsManager = manager; }
  std::string Caption() const;
  // The list as it would open now: one item per entry, the marked one ticked.
  std::unique_ptr<PopupMenu> BuildMenu() const;

private:
  struct Entry {
    std::string name;
    bool checked = false;
  };

  // `text` as it fits in `room` pixels from the caption's start in the current font: whole, or
  // cut after a whole character and ended with an ellipsis.
  std::string FittedText(cairo_t* cr, const std::string& text, double room) const;

  PWPresetsManager* presetsManager = nullptr;
  mutable std::mutex lock; // caption and entries
  std::vector<Entry> entries;
  std::string caption;
  double fontSize = 12.0;
  std::atomic<int> chosenEntry{0};
  std::atomic<int> entryCount{0};
};
