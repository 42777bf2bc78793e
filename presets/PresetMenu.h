#pragma once

#include <string>

// The preset bar's name box as the presets manager drives it: the caption, the list of preset
// entries and the entry the user chose. The editor's menu control implements it; the manager
// works without one and then skips every menu call.
class PresetMenu {
public:
  PresetMenu() = default;
  PresetMenu(const PresetMenu&) = delete;
  PresetMenu& operator=(const PresetMenu&) = delete;
  virtual ~PresetMenu() = default;

  // Shows a preset name or a message in the box, also while the host restores the state.
  // [host or ui thread]
  virtual void ShowText(const std::string& text) = 0;
  virtual void ClearEntries() = 0;
  virtual void AddEntry(const std::string& name) = 0;
  virtual void SetEntryCount(int count) = 0;
  // Ticks the entry at index and unticks every other one.
  // [host or ui thread]
  virtual void MarkEntry(int index) = 0;
  // The entry the user chose last.
  virtual int ChosenIndex() const = 0;
};
