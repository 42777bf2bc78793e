#pragma once

// Requests for the modal pieces of a window system: popup menus, file and
// folder dialogs, the colour chooser and message boxes.

#include "platform/window/WindowTypes.h"

#include <array>
#include <string>
#include <vector>

namespace korvel::window {

namespace MenuFlags {
constexpr unsigned Greyed = 1;
constexpr unsigned Disabled = 2;
constexpr unsigned Checked = 4;
constexpr unsigned Separator = 8;
} // namespace MenuFlags

// One entry of a native popup menu: a command (chosen by its commandId), a
// separator, or a submenu entry (hasSubmenu, entries in submenu).
struct MenuEntry {
  std::string text;
  int commandId = 0;
  unsigned flags = 0;
  bool hasSubmenu = false;
  std::vector<MenuEntry> submenu;
};

struct NativeMenu {
  std::vector<MenuEntry> entries;
};

enum class FileDialogKind { Open, Save, Folder };

struct FileFilter {
  std::string description;
  std::string pattern; // patterns separated by ';', such as "*.pwp;*.txt"
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  WindowHandle owner = WindowHandle::None;
  std::string title;
  std::string initialFolder;
  std::string initialName;
  std::vector<FileFilter> filters;
  std::string defaultExtension; // without the dot; added to a typed name that has none
  bool pathMustExist = false;   // the chosen file's folder must exist
  bool fileMustExist = false;   // the chosen file must exist
  bool overwritePrompt = false; // choosing an existing file asks before overwriting
};

struct ColorDialogRequest {
  WindowHandle owner = WindowHandle::None;
  Rgb initial;
  std::string title;
  std::array<Rgb, 16>* customColors = nullptr; // kept by the caller between calls
};

// Message box types and results (the numbers are the conventional codes hosts
// and callers compare against).
namespace MessageBoxType {
constexpr int Ok = 0;
constexpr int OkCancel = 1;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
} // namespace MessageBoxType

namespace MessageBoxResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MessageBoxResult

} // namespace korvel::window
