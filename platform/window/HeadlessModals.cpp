/*
 * Answers modal requests at once, with no user and no window. Menus, dialogs and message boxes
 * take the front answer of their own queue, or a default when it is empty. Menu and file answers
 * are checked against the request, so a choice it does not allow ends as a dismissal or a cancel.
 * The request is recorded together with its final result, whatever that was.
 */
#include "platform/window/HeadlessModals.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace korvel::window {

void HeadlessModals::ScriptMenuChoice(std::vector<int> path) {
  menuAnswers.push_back({false, std::move(path)});
}
void HeadlessModals::ScriptMenuDismiss() {
  menuAnswers.push_back({true, {}});
}
void HeadlessModals::ScriptFileName(std::string name) {
  fileAnswers.emplace_back(std::move(name));
}
void HeadlessModals::ScriptFileCancel() {
  fileAnswers.emplace_back(std::nullopt);
}
void HeadlessModals::ScriptColor(Rgb color) {
  colorAnswers.emplace_back(color);
}
void HeadlessModals::ScriptColorCancel() {
  colorAnswers.emplace_back(std::nullopt);
}
void HeadlessModals::ScriptMessageBoxAnswer(int result) {
  messageBoxAnswers.push_back(result);
}

std::optional<int> HeadlessModals::TrackPopupMenu(const NativeMenu& menu, PointI screenPoint,
                                                  WindowHandle owner) {
  std::optional<int> result;
  if (!menuAnswers.empty()) {
    const MenuAnswer answer = menuAnswers.front();
    menuAnswers.pop_front();
    const std::vector<MenuEntry>* entries = &menu.entries;
    // Steps before the last must land on a submenu, and a break leaves the result empty. For {1,
    // 0}, step 0 goes down into entry 1 and step 1 takes the command of that submenu's entry 0. An
    // empty path chooses nothing.
    for (std::size_t step = 0; !answer.dismiss && step < answer.path.size(); ++step) {
      const int position = answer.path[step];
      if (position < 0 || position >= static_cast<int>(entries->size())) break;
      const MenuEntry& entry = (*entries)[position];
      const bool last = step + 1 == answer.path.size();
      if (!last) {
        if (!entry.hasSubmenu) break;
        entries = &entry.submenu;
        continue;
      }
      const unsigned unavailable = MenuFlags::Separator | MenuFlags::Greyed | MenuFlags::Disabled;
      if (!entry.hasSubmenu && !(entry.flags & unavailable)) result = entry.commandId;
    }
  }
  shownMenus.push_back({menu, screenPoint, owner, result});
  return result;
}

std::optional<std::string> HeadlessModals::ShowFileDialog(const FileDialogRequest& request) {
  namespace fs = std::filesystem;
  // Stays empty both when nothing is queued and when a cancel is queued, so the two end alike.
  std::optional<std::string> answer;
  if (!fileAnswers.empty()) {
    answer = fileAnswers.front();
    fileAnswers.pop_front();
  }
  std::optional<std::string> result;
  if (answer && !answer->empty()) {
    fs::path path(*answer);
    if (path.is_relative() && !request.initialFolder.empty()) {
      path = fs::path(request.initialFolder) / path;
    }
    if (request.kind == FileDialogKind::Save && !request.defaultExtension.empty() &&
        !path.has_extension()) {
      // The extension is given without its dot and is added only to a name that has none: "lead"
      // with "txt" becomes "lead.txt", while "lead.bak" stays.
      path += "." + request.defaultExtension;
    }
    // With an error code, a path that does not exist tests as false instead of throwing.
    std::error_code error;
    bool acceptable = true;
    if (request.kind == FileDialogKind::Folder) acceptable = fs::is_directory(path, error);
    // The tests add up, so a path must pass each one the request asks for; a refused path is
    // recorded as a cancel.
    if (request.fileMustExist) acceptable = acceptable && fs::is_regular_file(path, error);
    if (request.pathMustExist)
      acceptable = acceptable && fs::is_directory(path.parent_path(), error);
    if (acceptable) result = path.string();
  }
  shownFileDialogs.push_back({request, result});
  return result;
}

std::optional<Rgb> HeadlessModals::ShowColorDialog(const ColorDialogRequest& request) {
  std::optional<Rgb> result;
  if (!colorAnswers.empty()) {
    // A queued cancel is an empty optional, so it passes through here as the result.
    result = colorAnswers.front();
    colorAnswers.pop_front();
  }
  shownColorDialogs.push_back({request, result});
  return result;
}

int HeadlessModals::ShowMessageBox(WindowHandle owner, const std::string& text,
                                   const std::string& caption, int type) {
  int result = 0;
  if (!messageBoxAnswers.empty()) {
    // A scripted result is returned as it is, without a check that this type of box has such a
    // button.
    result = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
  } else {
    // Unanswered boxes take the way out: OK when it is the only button.
    switch (type) {
    case MessageBoxType::Ok:
      result = MessageBoxResult::Ok;
      break;
    case MessageBoxType::YesNo:
      result = MessageBoxResult::No;
      break;
    default:
      result = MessageBoxResult::Cancel;
      break;
    }
  }
  shownMessageBoxes.push_back({owner, text, caption, type, result});
  return result;
}

bool HeadlessModals::OpenUrl(const std::string& url) {
  // Only the address is noted and no program is started; a call set to fail is recorded too.
  openedUrls.push_back(url);
  return openerSucceeds;
}

} // namespace korvel::window
