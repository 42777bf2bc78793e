#pragma once

// The modal pieces of the headless screen (popup menus, file dialogs, colour choosers, message
// boxes, the URL opener): each answers from a script queued beforehand, first in, first out, and
// an unscripted one is dismissed, cancelled or takes the way out. Every one shown is recorded
// with its answer, so a test can check what the user would have seen.

#include "platform/window/ModalTypes.h"
#include "platform/window/WindowTypes.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace korvel::window {

class HeadlessModals {
public:
  // ---- scripts ----

  // Choose the entry at `path` (0-based positions: {2} is the root's third
  // entry, {1, 0} the first entry of the submenu at the root's second entry).
  // A path that ends on a separator, a submenu entry, a greyed or disabled
  // entry, or nothing, dismisses the menu.
  void ScriptMenuChoice(std::vector<int> path);
  void ScriptMenuDismiss();
  // Answer the next file dialog with `name`: a name relative to the dialog's
  // initial folder, or an absolute path.
  void ScriptFileName(std::string name);
  void ScriptFileCancel();
  void ScriptColor(Rgb color);
  void ScriptColorCancel();
  void ScriptMessageBoxAnswer(int result);
  void SetInternetConnection(bool connected) { internet = connected; }
  void SetOpenerSucceeds(bool succeeds) { openerSucceeds = succeeds; }

  // ---- the pieces, as the window system shows them ----

  std::optional<int> TrackPopupMenu(const NativeMenu& menu, PointI screenPoint, WindowHandle owner);
  std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);
  std::optional<Rgb> ShowColorDialog(const ColorDialogRequest& request);
  int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                     int type);
  bool HasInternetConnection() const { return internet; }
  bool OpenUrl(const std::string& url);

  // ---- what was shown ----

  struct ShownMenu {
    NativeMenu menu;
    PointI screenPoint;
    WindowHandle owner = WindowHandle::None;
    std::optional<int> result;
  };
  struct ShownFileDialog {
    FileDialogRequest request;
    std::optional<std::string> result;
  };
  struct ShownColorDialog {
    ColorDialogRequest request;
    std::optional<Rgb> result;
  };
  struct ShownMessageBox {
    WindowHandle owner = WindowHandle::None;
    std::string text;
    std::string caption;
    int type = 0;
    int result = 0;
  };
  const std::vector<ShownMenu>& ShownMenus() const { return shownMenus; }
  const std::vector<ShownFileDialog>& ShownFileDialogs() const { return shownFileDialogs; }
  const std::vector<ShownColorDialog>& ShownColorDialogs() const { return shownColorDialogs; }
  const std::vector<ShownMessageBox>& ShownMessageBoxes() const { return shownMessageBoxes; }
  const std::vector<std::string>& OpenedUrls() const { return openedUrls; }

private:
  struct MenuAnswer {
    bool dismiss = true;
    std::vector<int> path;
  };
  std::deque<MenuAnswer> menuAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::optional<Rgb>> colorAnswers;
  std::deque<int> messageBoxAnswers;
  bool internet = true;
  bool openerSucceeds = true;

  std::vector<ShownMenu> shownMenus;
  std::vector<ShownFileDialog> shownFileDialogs;
  std::vector<ShownColorDialog> shownColorDialogs;
  std::vector<ShownMessageBox> shownMessageBoxes;
  std::vector<std::string> openedUrls;
};

} // namespace korvel::window
