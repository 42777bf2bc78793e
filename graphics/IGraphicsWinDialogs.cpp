// IGraphicsWin's popup menus, dialogs, message boxes, clipboard, URLs and standard folders:
// everything the editor asks of the window system that waits for the user or names a place on
// the disk.

#include "graphics/IGraphicsWin.h"
#include "graphics/WindowConversions.h"
#include "platform/window/StandardFolders.h"
#include "platform/window/Utf8.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace kw = korvel::window;

namespace {

// A static member function has a plain address that can stand for the module; a non-static one
// could not be cast this way.
const void* moduleAddress = reinterpret_cast<const void*>(&IGraphicsWin::TimerPeriodFor);

// A folder path with its trailing separator, or empty when `file` has no folder
// part or is itself a folder path; empty too past the path limit.
std::string FolderOf(const std::filesystem::path& file) {
  const std::string text = file.string();
  const std::size_t slash = text.rfind('/');
  // "/home/a/x.txt" gives "/home/a/" and "/x.txt" gives "/", while "x.txt" and "/home/a/" give
  // nothing.
  if (slash == std::string::npos || slash + 1 == text.size()) return {};
  std::string folder = text.substr(0, slash + 1);
  // A path over the limit is dropped whole, since a shortened one would name a different place.
  return folder.size() <= IGraphicsWin::kMaxPathLength ? folder : std::string();
}

// The path as it stands, or empty past the limit. Unlike FolderOf, it adds no trailing separator.
std::string Limited(const std::filesystem::path& path) {
  const std::string text = path.string();
  return text.size() <= IGraphicsWin::kMaxPathLength ? text : std::string();
}

// "pwp txt" becomes the single filter "*.pwp;*.txt" (shown as its own description) and the
// default extension "pwp"; an empty list sets neither.
void AddExtensionFilter(kw::FileDialogRequest& request, std::string_view extensions) {
  std::string patterns;
  std::size_t pos = 0;
  while (pos < extensions.size()) {
    // The last token has no space after it, so find returns npos and min turns that into the end
    // of the text. For "pwp txt" the tokens are 0 to 3 and 4 to 7, then pos is 8 and the loop
    // stops. Repeated spaces give empty tokens, which are skipped.
    const std::size_t end = std::min(extensions.find(' ', pos), extensions.size());
    if (end > pos) {
      const std::string_view token = extensions.substr(pos, end - pos);
      if (patterns.empty())
        request.defaultExtension = token;
      else
        patterns += ';';
      patterns += "*.";
      patterns += token;
    }
    pos = end + 1;
  }
  if (!patterns.empty()) request.filters.push_back({patterns, patterns});
}

// Builds the native menu depth first: a menu's items take the next consecutive
// ids (separators too), then each submenu met while walking them takes the ids
// that follow.
void BuildNativeMenu(const PopupMenu& menu, std::vector<kw::MenuEntry>& entries, int& nextId) {
  // The menu's whole range is reserved before any submenu is entered, so an id minus first is the
  // item's index. With three items, the second holding a submenu of two, the outer ids are 0 to 2
  // and the inner ones 3 and 4. FindChosen must count in the same order.
  const int first = nextId;
  nextId += menu.ItemCount();
  for (int i = 0; i < menu.ItemCount(); ++i) {
    const PopupMenuItem* item = menu.Item(i);
    kw::MenuEntry entry;
    entry.commandId = first + i;
    if (item->IsSeparator()) {
      entry.flags = kw::MenuFlags::Separator;
    } else if (item->Submenu() != nullptr) {
      entry.text = menu.DisplayText(i);
      entry.hasSubmenu = true;
      BuildNativeMenu(*item->Submenu(), entry.submenu, nextId);
    } else {
      entry.text = menu.DisplayText(i);
      // Only these three flags are passed on to the native menu; any others on the item are left
      // out.
      entry.flags = static_cast<unsigned>(item->Flags()) &
                    (kw::MenuFlags::Greyed | kw::MenuFlags::Disabled | kw::MenuFlags::Checked);
    }
    entries.push_back(std::move(entry));
  }
}

// Finds the menu holding command `id` by the same numbering and sets its chosen index.
PopupMenu* FindChosen(PopupMenu& menu, int id, int& nextId) {
  const int first = nextId;
  nextId += menu.ItemCount();
  // In the example of three items and a submenu of two, id 4 is outside 0 to 2; the submenu then
  // starts at 3, so its chosen index becomes 1.
  if (id >= first && id < nextId) {
    menu.SetChosenIndex(id - first);
    return &menu;
  }
  for (int i = 0; i < menu.ItemCount(); ++i) {
    if (PopupMenu* sub = menu.Item(i)->Submenu()) {
      // nextId keeps advancing through submenus that do not match, which keeps the numbers right
      // for those after them.
      if (PopupMenu* found = FindChosen(*sub, id, nextId)) return found;
    }
  }
  return nullptr;
}

} // namespace

void IGraphicsWin::SetModuleAddress(const void* address) {
  moduleAddress = address;
}

PopupMenu* IGraphicsWin::ShowPopupMenu(PopupMenu& menu, const Rect& rect) {
  // Done before the checks, so the capture is given up even when no menu can be shown.
  ReleaseMouseCapture();
  kw::WindowSystem* ws = System();
  if (ws == nullptr || window == NativeWindow::None) return nullptr;
  kw::NativeMenu native;
  int nextId = 0;
  BuildNativeMenu(menu, native.entries, nextId);
  // The menu opens at the lower left corner of rect, converted to screen coordinates.
  const kw::PointI at =
      ws->ClientToScreen(window, {static_cast<int>(rect.left), static_cast<int>(rect.bottom)});
  const std::optional<int> command = ws->TrackPopupMenu(native, at, window);
  PopupMenu* chosen = nullptr;
  if (command) {
    // Starts from 0 again, as the ids did when the menu was built. The result points into the
    // caller's menu or one of its submenus, and is null when nothing was chosen.
    int counter = 0;
    chosen = FindChosen(menu, *command, counter);
  }
  const kw::RectI whole{0, 0, width, height};
  ws->Invalidate(window, &whole, false);
  return chosen;
}

void IGraphicsWin::PromptForFile(std::string& fileName, int action, std::string& directory,
                                 const char* extensions) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr) {
    // An empty fileName tells the caller that no file was chosen. A folder request leaves fileName
    // alone and changes directory only when a folder is picked.
    if (action != kFileFolder) fileName.clear();
    return;
  }
  kw::FileDialogRequest request;
  if (action == kFileFolder) {
    request.kind = kw::FileDialogKind::Folder;
    if (const std::optional<std::string> folder = ws->ShowFileDialog(request)) directory = *folder;
    return;
  }
  if (window == NativeWindow::None) {
    fileName.clear();
    return;
  }
  // Written to the caller's string, so directory keeps the desktop path even if the dialog is then
  // cancelled.
  if (directory.empty()) GetDesktopPath(directory);
  request.kind = action == kFileSave ? kw::FileDialogKind::Save : kw::FileDialogKind::Open;
  request.owner = window;
  request.initialFolder = directory;
  request.initialName = fileName;
  AddExtensionFilter(request, extensions ? extensions : "");
  if (action == kFileSave) {
    request.pathMustExist = true;
    request.overwritePrompt = true;
  } else {
    request.fileMustExist = true;
  }
  const std::optional<std::string> chosen = ws->ShowFileDialog(request);
  if (!chosen) {
    fileName.clear();
    return;
  }
  const std::string folder = FolderOf(*chosen);
  // When the folder part is empty or too long, directory keeps its earlier value, while fileName
  // still receives the full path.
  if (!folder.empty()) directory = folder;
  fileName = *chosen;
}

bool IGraphicsWin::PromptForColor(Color& color, const char* prompt) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr || window == NativeWindow::None) return false;
  // Created on first use and kept with the editor, so later colour dialogs are given the same
  // sixteen entries.
  if (!customColors) customColors = std::make_unique<std::array<kw::Rgb, 16>>();
  kw::ColorDialogRequest request;
  request.owner = window;
  request.initial = RgbOf(color);
  request.title = prompt ? prompt : "";
  request.customColors = customColors.get();
  const std::optional<kw::Rgb> chosen = ws->ShowColorDialog(request);
  if (!chosen) return false;
  // Only these three components are replaced; anything else in color keeps its value.
  color.red = chosen->red;
  color.green = chosen->green;
  color.blue = chosen->blue;
  return true;
}

bool IGraphicsWin::GetTextFromClipboard(std::string& text) {
  kw::WindowSystem* ws = System();
  const std::optional<std::string> clip = ws ? ws->GetClipboardText() : std::nullopt;
  // Having no text is reported apart from having empty text: the first returns false, the second
  // true with an empty string.
  if (!clip) {
    text.clear();
    return false;
  }
  text = kw::MakeValidUtf8(*clip);
  return true;
}

bool IGraphicsWin::OpenUrl(const char* url, const char* caption, const char* confirmText,
                           const char* errorText) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr || url == nullptr) return false;
  const std::string title = caption ? caption : "";
  // Without a confirmText the user is not asked. Any answer but Yes returns false and shows no
  // error text.
  if (confirmText != nullptr &&
      ws->ShowMessageBox(window, confirmText, title, kw::MessageBoxType::YesNo) !=
          kw::MessageBoxResult::Yes) {
    return false;
  }
  // A missing connection and a failed launch both lead to the error text below.
  if (ws->HasInternetConnection() && ws->OpenUrl(url)) return true;
  if (errorText != nullptr) ws->ShowMessageBox(window, errorText, title, kw::MessageBoxType::Ok);
  return false;
}

int IGraphicsWin::ShowMessageBox(const char* text, const char* caption, int type) {
  kw::WindowSystem* ws = System();
  if (ws == nullptr) return 0;
  // The owner window is remembered between calls but checked each time, since the host may have
  // destroyed it.
  if (!ws->IsWindow(mainWindow)) {
    mainWindow = NativeWindow::None;
    // parentWindow is not cleared when the editor closes, so the host's main window can still be
    // found through it afterwards.
    if (ws->IsWindow(parentWindow)) {
      mainWindow = ws->GetRootAncestor(parentWindow);
      mainWindowClassName = ws->GetClassName(mainWindow).substr(0, 127);
    } else if (!mainWindowClassName.empty()) {
      processId = static_cast<std::uint32_t>(getpid());
      // With the parent gone, looks for a top-level window of the remembered class. The process
      // must match too, because another program may use the same class name. The first match is
      // taken; with none, the box has no owner.
      for (NativeWindow top : ws->GetTopLevelWindows()) {
        if (ws->GetProcessId(top) == processId && ws->GetClassName(top) == mainWindowClassName) {
          mainWindow = top;
          break;
        }
      }
    }
  }
  return ws->ShowMessageBox(mainWindow, text ? text : "", caption ? caption : "", type);
}

void IGraphicsWin::GetHostPath(std::string& path) {
  // Ends in a separator, like the plug-in path below; the desktop and application data paths are
  // passed on without one being added.
  path = FolderOf(kw::HostProgramFile());
}

void IGraphicsWin::GetPluginPath(std::string& path) {
  path = FolderOf(kw::ModuleFileContaining(moduleAddress));
}

void IGraphicsWin::GetDesktopPath(std::string& path) {
  path = Limited(kw::DesktopFolder());
}

void IGraphicsWin::GetAppDataPath(std::string& path, bool system) {
  path = Limited(kw::ApplicationDataFolder(system));
}
