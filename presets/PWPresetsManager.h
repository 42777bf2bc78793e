#pragma once

#include "presets/PresetData.h"

#include <mutex>
#include <string>
#include <vector>

class IPlugBase;
class PresetEditorLink;
class PresetMenu;

// Keeps the user's presets for one plug-in instance: one ".pwp" file per preset in the presets
// folder, a sorted list of their names, the current preset, and the preset bar's menu.
//
// Preset names are byte strings; a file's path is the folder + "/" + name + ".pwp". Names only
// reach the file system from the folder listing, or from "save as" after everything up to the
// last path separator has been cut, so no name leads out of the folder.
//
// Failures are kept as the last message (GetLastMessage) and printed as a line to standard
// output.
//
// Threads: commands arrive on the editor's thread, FindPreset, ApplyPreset and
// GetCurrentPresetName also on the threads that save and restore the plug-in state. Every
// operation holds the manager's own recursive lock, except while the save dialog is open.
// Under it the manager calls the plug-in core's parameter and preset operations and the menu,
// none of which waits for another lock.
class PWPresetsManager {
public:
  static constexpr int kCommandPrevious = 1000;
  static constexpr int kCommandNext = 1001;
  static constexpr int kCommandChoose = 1002;
  static constexpr int kCommandSaveAs = 1003;

  static constexpr const char* kDefaultName = "Default";
  static constexpr const char* kExtension = ".pwp";
  // A preset file is one short line; anything larger than this is not one.
  static constexpr std::size_t kMaxPresetFileBytes = 1 << 20;

  // Presets live in the user's documents directory (PresetsFolder::Default). Lists the folder
  // once, which creates it and the "Default" preset when they are missing.
  PWPresetsManager(IPlugBase* plug, int parameterCount);
  // The same with an explicit presets folder.
  PWPresetsManager(IPlugBase* plug, int parameterCount, std::string presetsFolder);
  PWPresetsManager(const PWPresetsManager&) = delete;
  PWPresetsManager& operator=(const PWPresetsManager&) = delete;

  // Attachments; null detaches. Neither is owned.
  void SetPresetMenu(PresetMenu* menu);
  void SetEditorLink(PresetEditorLink* link);

  // Refreshes the list and refills the menu with it (or shows the error), then ticks the current
  // entry.
  // [ui thread]
  void RebuildPresetMenu();
  // 1000 previous, 1001 next, 1002 the menu's chosen entry, 1003 save as; others do nothing.
  // [ui thread]
  void HandlePresetCommand(int code);

  // [host or ui thread]
  std::string GetCurrentPresetName() const;
  // The listed preset of that name (which becomes current), or the current values captured
  // under "Default" when the name is not listed.
  // [host or ui thread]
  PresetData FindPreset(const std::string& name);
  // Sets every parameter from the preset's values (when setParameters), then names the core's
  // program, shows the name in the menu and hands over the notes. A preset without values
  // changes nothing. The host is not told about the new values.
  // [host or ui thread]
  void ApplyPreset(const PresetData& preset, bool setParameters);
  // Makes `name` the current preset's name (and its list position current when it is listed),
  // names the core's program and shows the name in the menu; reads no file and changes no
  // parameter or note. A host that restores the parameter values itself restores the name so.
  // [host thread]
  void AdoptPresetName(const std::string& name);

  // Creates the folder and the "Default" preset when missing and lists the ".pwp" files, sorted
  // byte-wise. On failure the previous list stays and the result is false.
  bool RefreshPresetList();
  // Reads the named file; its inner name becomes the current name. A file that cannot be read,
  // or whose value fields are not all numbers, gives a preset without values.
  PresetData ReadPreset(const std::string& name);
  // Writes the file, refreshes the list and makes the preset current.
  bool WritePreset(const PresetData& preset, const std::string& path);
  // The current normalized values under that name, with the current notes.
  PresetData CapturePreset(const std::string& name) const;
  // The core's notes, "unused" for an empty one.
  void FillPresetNotes(PresetData& preset) const;
  PresetData PresetAt(int index);
  // Step through the list; neither wraps around.
  PresetData NextPreset();
  PresetData PreviousPreset();
  // Position of the first listed name equal to `name`, or 0.
  int IndexOfPreset(const std::string& name) const;
  // Asks the editor for a name and saves the current values under it; does nothing without an
  // editor link, when cancelled, or for the name "Default". A name no preset file can hold
  // (PresetName::Check) is refused with a message, and the dialog asks again.
  // [ui thread]
  void SavePresetAs();
  std::string GetLastMessage() const;

  std::vector<std::string> PresetNames() const;
  int PresetCount() const;
  int CurrentIndex() const;
  const std::string& PresetsFolder() const { return presetsFolder; } // fixed at construction
  std::string PathOf(const std::string& name) const;

  // The names of the presets in `folder`, sorted byte-wise: "Default" and the stem of every
  // regular file (or link to one) whose extension is exactly ".pwp". FIFOs, devices and folders
  // are not presets. False when the folder cannot be listed. korvel-host lists with it too.
  static bool ListFolder(const std::string& folder, std::vector<std::string>& names);
  // A preset file's text: a regular file of at most kMaxPresetFileBytes, read without blocking;
  // false with a short reason otherwise.
  static bool ReadPresetFile(const std::string& path, std::string& text, std::string& reason);

  // The name a save dialog's answer stands for: the last extension cut off, then everything up
  // to the last "/" or "\".
  static std::string NameFromSavePath(const std::string& answer);

private:
  void Report(const char* message);
  bool EnsureFolderAndDefault();
  void SetCurrentIndex(int index);
  // Applies a preset read from the list; one that could not be read moves nothing back to
  // previousIndex and shows why in the menu.
  void ApplyListedPreset(const PresetData& preset, int previousIndex);
  // The message for a preset file that could not be read.
  static const char* ReadFailure(const std::string& path);
  // The current entry is the listed one named like the current preset, wherever the list puts it.
  void FollowCurrentName();

  mutable std::recursive_mutex guard;
  IPlugBase* plug;
  int parameterCount;
  PresetMenu* presetMenu = nullptr;
  PresetEditorLink* editorLink = nullptr;
  std::string presetsFolder;
  std::vector<std::string> presetNames;
  int presetCount = 0;
  int currentIndex = 0;
  std::string currentName = kDefaultName;
  std::string lastMessage;
  bool writingDefault = false;
};
