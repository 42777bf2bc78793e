#include "presets/PWPresetsManager.h"

#include "IPlug/IPlugBase.h"
#include "graphics/IGraphics.h"
#include "presets/PresetEditorLink.h"
#include "presets/PresetFile.h"
#include "presets/PresetMenu.h"
#include "presets/PresetName.h"
#include "presets/PresetsFolder.h"
#include "presets/RegularFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const char* kErrorCreatingFolder = "Error: creating preset folder";
constexpr const char* kErrorReadingFolder = "Error: reading preset folder";
constexpr const char* kErrorSaving = "Error: unable to save preset";
constexpr const char* kErrorNotFound = "Error: preset not found";
constexpr const char* kErrorTooLarge = "Error: preset file too large";
constexpr const char* kErrorUnreadable = "Error: preset file unreadable";
constexpr const char* kErrorDamaged = "Error: preset file damaged";
constexpr const char* kUnusedNote = "unused";

} // namespace

PWPresetsManager::PWPresetsManager(IPlugBase* plug, int parameterCount)
    : PWPresetsManager(plug, parameterCount, PresetsFolder::Default()) {}

PWPresetsManager::PWPresetsManager(IPlugBase* plug, int parameterCount, std::string folder)
    : plug(plug), parameterCount(std::max(0, parameterCount)), presetsFolder(std::move(folder)) {
  RefreshPresetList();
}

std::string PWPresetsManager::PathOf(const std::string& name) const {
  return presetsFolder + "/" + name + kExtension;
}

void PWPresetsManager::SetPresetMenu(PresetMenu* menu) {
  std::lock_guard lock(guard);
  presetMenu = menu;
}

void PWPresetsManager::SetEditorLink(PresetEditorLink* link) {
  std::lock_guard lock(guard);
  editorLink = link;
}

std::string PWPresetsManager::GetCurrentPresetName() const {
  std::lock_guard lock(guard);
  return currentName;
}

std::string PWPresetsManager::GetLastMessage() const {
  std::lock_guard lock(guard);
  return lastMessage;
}

std::vector<std::string> PWPresetsManager::PresetNames() const {
  std::lock_guard lock(guard);
  return presetNames;
}

int PWPresetsManager::PresetCount() const {
  std::lock_guard lock(guard);
  return presetCount;
}

int PWPresetsManager::CurrentIndex() const {
  std::lock_guard lock(guard);
  return currentIndex;
}

void PWPresetsManager::Report(const char* message) {
  lastMessage = message;
  std::cout << message << std::endl;
}

void PWPresetsManager::RebuildPresetMenu() {
  std::lock_guard lock(guard);
  const bool listed = RefreshPresetList();
  if (!presetMenu) return;
  if (listed) {
    presetMenu->ClearEntries();
    for (const std::string& name : presetNames)
      presetMenu->AddEntry(name);
    presetMenu->SetEntryCount(presetCount);
  } else {
    presetMenu->ShowText(lastMessage);
  }
  presetMenu->MarkEntry(currentIndex);
}

void PWPresetsManager::HandlePresetCommand(int code) {
  if (code == kCommandSaveAs) {
    SavePresetAs(); // takes the lock itself, and leaves it while the dialog is open
    return;
  }
  std::lock_guard lock(guard);
  const int before = currentIndex;
  switch (code) {
  case kCommandPrevious:
    ApplyListedPreset(PreviousPreset(), before);
    break;
  case kCommandNext:
    ApplyListedPreset(NextPreset(), before);
    break;
  case kCommandChoose:
    if (presetMenu) {
      const int chosen = presetMenu->ChosenIndex();
      if (chosen < presetCount) ApplyListedPreset(PresetAt(chosen), before);
    }
    break;
  default:
    break;
  }
}

void PWPresetsManager::ApplyListedPreset(const PresetData& preset, int previousIndex) {
  if (!preset.values.empty()) {
    ApplyPreset(preset, true);
    return;
  }
  // Nothing was loaded, so the current preset stays; the box, which already named the choice,
  // says why instead.
  currentIndex = previousIndex;
  if (presetMenu) {
    presetMenu->ShowText(lastMessage);
    presetMenu->MarkEntry(currentIndex);
  }
}

PresetData PWPresetsManager::FindPreset(const std::string& name) {
  std::lock_guard lock(guard);
  const auto found = std::find(presetNames.begin(), presetNames.end(), name);
  if (found == presetNames.end()) return CapturePreset(kDefaultName);
  currentIndex = static_cast<int>(found - presetNames.begin());
  return ReadPreset(name);
}

void PWPresetsManager::ApplyPreset(const PresetData& preset, bool setParameters) {
  std::lock_guard lock(guard);
  if (preset.values.empty()) return;
  if (setParameters) {
    IGraphics* editor = plug->GetEditor();
    const int count = std::min(parameterCount, static_cast<int>(preset.values.size()));
    for (int i = 0; i < count; ++i) {
      IPlugParameter* parameter = plug->GetParameter(i);
      if (!parameter) continue;
      const double v = preset.values[static_cast<std::size_t>(i)];
      if (editor) editor->UpdateControlsFromParameter(i, v, true);
      parameter->SetFromNormalized(v);
      plug->ParameterChanged(i);
    }
  }
  plug->RenamePreset(0, preset.name);
  plug->AnnouncePresetChange();
  if (presetMenu) {
    presetMenu->ShowText(preset.name);
    presetMenu->MarkEntry(currentIndex);
  }
  plug->SetPresetNote1(preset.note1);
  plug->SetPresetNote2(preset.note2);
  plug->PresetApplied();
  if (editorLink) editorLink->MarkAllControlsDirty();
}

void PWPresetsManager::AdoptPresetName(const std::string& name) {
  std::lock_guard lock(guard);
  currentName = name;
  const auto found = std::find(presetNames.begin(), presetNames.end(), name);
  if (found != presetNames.end()) currentIndex = static_cast<int>(found - presetNames.begin());
  plug->RenamePreset(0, name);
  plug->AnnouncePresetChange();
  if (presetMenu) {
    presetMenu->ShowText(name);
    presetMenu->MarkEntry(currentIndex);
  }
}

bool PWPresetsManager::RefreshPresetList() {
  std::lock_guard lock(guard);
  if (!EnsureFolderAndDefault()) {
    Report(kErrorCreatingFolder);
    return false;
  }
  std::vector<std::string> names;
  if (!ListFolder(presetsFolder, names)) {
    Report(kErrorReadingFolder);
    return false;
  }
  presetNames = std::move(names);
  presetCount = static_cast<int>(presetNames.size());
  FollowCurrentName();
  return true;
}

void PWPresetsManager::FollowCurrentName() {
  // A preset whose inner name differs from its file name is not listed under it; its position
  // stays the one it was read from.
  const auto found = std::find(presetNames.begin(), presetNames.end(), currentName);
  if (found != presetNames.end()) currentIndex = static_cast<int>(found - presetNames.begin());
}

bool PWPresetsManager::EnsureFolderAndDefault() {
  std::error_code error;
  if (!fs::is_directory(presetsFolder, error)) {
    fs::create_directories(presetsFolder, error);
    if (!fs::is_directory(presetsFolder, error)) return false;
  }
  const std::string defaultPath = PathOf(kDefaultName);
  // Writing the Default preset refreshes the list again; the flag keeps that inner refresh from
  // trying the same write should the file still be missing.
  if (!writingDefault && !fs::exists(defaultPath, error)) {
    writingDefault = true;
    WritePreset(CapturePreset(kDefaultName), defaultPath);
    writingDefault = false;
  }
  return true;
}

bool PWPresetsManager::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.assign(1, kDefaultName);
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path& path = entry->path();
    std::error_code typeError;
    // is_regular_file follows a link, so a link to a preset file counts and one to a device not.
    if (path.extension().native() != kExtension || !entry->is_regular_file(typeError)) continue;
    std::string stem = path.stem().native();
    if (stem != kDefaultName) names.push_back(std::move(stem));
  }
  // std::string compares its bytes as unsigned char: capitals sort before lower case, and a
  // prefix before the longer name.
  std::sort(names.begin(), names.end());
  return !error;
}

bool PWPresetsManager::ReadPresetFile(const std::string& path, std::string& text,
                                      std::string& reason) {
  return RegularFile::Read(path, kMaxPresetFileBytes, text, reason);
}

PresetData PWPresetsManager::ReadPreset(const std::string& name) {
  std::lock_guard lock(guard);
  // A file that cannot be read (missing, a folder, a FIFO or device, too large, a read error) is
  // no preset: its empty text would set every parameter to 0. Nor is one whose values cannot be
  // read as written: a name with a comma moves every value one field on.
  const std::string path = PathOf(name);
  std::string text;
  std::string reason;
  if (!ReadPresetFile(path, text, reason)) {
    Report(ReadFailure(path));
    return {};
  }
  if (PresetFile::FirstUnreadableField(text) != 0) {
    Report(kErrorDamaged);
    return {};
  }
  PresetData preset = PresetFile::Parse(text, parameterCount);
  currentName = preset.name;
  return preset;
}

const char* PWPresetsManager::ReadFailure(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return kErrorNotFound;
  if (fs::is_regular_file(status) && fs::file_size(path, error) > kMaxPresetFileBytes)
    return kErrorTooLarge;
  return kErrorUnreadable;
}

bool PWPresetsManager::WritePreset(const PresetData& preset, const std::string& path) {
  std::lock_guard lock(guard);
  // Only a regular file is replaced: opening a FIFO of that name would wait for a reader.
  std::error_code kindError;
  const fs::file_status kind = fs::status(path, kindError);
  if (fs::exists(kind) && !fs::is_regular_file(kind)) {
    Report(kErrorSaving);
    return false;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) {
    file << PresetFile::Format(preset);
    file.close();
  }
  // A write that fails after opening (a full disk) is a failed save too.
  if (!file) {
    Report(kErrorSaving);
    return false;
  }
  RefreshPresetList();
  currentName = preset.name;
  currentIndex = IndexOfPreset(currentName);
  return true;
}

PresetData PWPresetsManager::CapturePreset(const std::string& name) const {
  std::lock_guard lock(guard);
  PresetData preset;
  preset.name = name;
  FillPresetNotes(preset);
  preset.values.reserve(static_cast<std::size_t>(parameterCount));
  for (int i = 0; i < parameterCount; ++i) {
    const IPlugParameter* parameter = plug->GetParameter(i);
    preset.values.push_back(parameter ? parameter->Normalized() : 0.0);
  }
  return preset;
}

void PWPresetsManager::FillPresetNotes(PresetData& preset) const {
  std::lock_guard lock(guard);
  preset.note1 = plug->PresetNote1().empty() ? kUnusedNote : plug->PresetNote1();
  preset.note2 = plug->PresetNote2().empty() ? kUnusedNote : plug->PresetNote2();
}

PresetData PWPresetsManager::PresetAt(int index) {
  std::lock_guard lock(guard);
  if (index < 0 || index >= presetCount) return CapturePreset(kDefaultName);
  currentIndex = index;
  return ReadPreset(presetNames[static_cast<std::size_t>(index)]);
}

// With an empty list (the folder could never be listed) both stay at position 0.
PresetData PWPresetsManager::NextPreset() {
  std::lock_guard lock(guard);
  currentIndex = std::max(0, std::min(currentIndex + 1, presetCount - 1));
  return PresetAt(currentIndex);
}

PresetData PWPresetsManager::PreviousPreset() {
  std::lock_guard lock(guard);
  currentIndex = std::max(currentIndex - 1, 0);
  return PresetAt(currentIndex);
}

int PWPresetsManager::IndexOfPreset(const std::string& name) const {
  std::lock_guard lock(guard);
  const auto found = std::find(presetNames.begin(), presetNames.end(), name);
  return found == presetNames.end() ? 0 : static_cast<int>(found - presetNames.begin());
}

std::string PWPresetsManager::NameFromSavePath(const std::string& answer) {
  std::string name = answer;
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == '/' || name[i] == '\\') break;
    if (name[i] == '.') {
      name.resize(i);
      break;
    }
  }
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string::npos) name.erase(0, separator + 1);
  return name;
}

void PWPresetsManager::SavePresetAs() {
  std::unique_lock lock(guard);
  if (!editorLink) return;
  // The current values under the name the box shows; rereading a file here would make its
  // preset current even when the dialog is cancelled.
  PresetData preset = CapturePreset(currentName);

  // The dialog is modal; a state restore on a host thread must not wait for the user. A name
  // that no preset file can hold is refused with the reason, and the dialog asks again.
  PresetEditorLink* link = editorLink;
  std::string name;
  std::string suggestion = preset.name;
  for (;;) {
    lock.unlock();
    const std::string answer = link->PromptForSaveFile(suggestion, presetsFolder, "pwp");
    lock.lock();
    if (answer.empty()) return;
    name = NameFromSavePath(answer);
    // "Default" is never overwritten this way.
    if (name == kDefaultName) return;
    std::string refusal;
    if (PresetName::Check(name, refusal)) break;
    Report(refusal.c_str());
    lock.unlock();
    link->ShowMessage(refusal);
    lock.lock();
    suggestion = name;
  }
  preset.name = name;

  if (!WritePreset(preset, PathOf(name))) {
    if (presetMenu) presetMenu->ShowText(lastMessage);
    return;
  }
  if (presetMenu) presetMenu->ShowText(name);
  RebuildPresetMenu();
  RefreshPresetList();
  currentName = name;
  currentIndex = IndexOfPreset(name);
  ApplyPreset(preset, true);
}
