#pragma once

// A popup menu built by the caller and handed to IGraphics::ShowPopupMenu,
// which sets chosenIndex on the menu (root or submenu) holding the chosen item.

#include <memory>
#include <string>
#include <vector>

class PopupMenu;

class PopupMenuItem {
public:
  enum Flags : int { kGreyed = 1, kDisabled = 2, kChecked = 4, kSeparator = 8 };

  PopupMenuItem(std::string text, int flags = 0, std::unique_ptr<PopupMenu> submenu = nullptr);
  ~PopupMenuItem();

  const std::string& Text() const { return text; }
  int Flags() const { return flags; }
  bool IsSeparator() const { return (flags & kSeparator) != 0; }
  // The owned submenu, or null for a plain item.
  PopupMenu* Submenu() const { return submenu.get(); }

private:
  std::string text;
  int flags;
  std::unique_ptr<PopupMenu> submenu;
};

class PopupMenu {
public:
  // Numbering of item texts: the item's 1-based position in its menu, separators included.
  enum Prefix : int {
    kNoPrefix = 0,
    kPrefix1 = 1 /* "%1d: %s" */,
    kPrefix2 = 2 /* "%02d: %s" */,
    kPrefix3 = 3 /* "%03d: %s" */
  };

  explicit PopupMenu(int prefix = kNoPrefix) : prefix(prefix) {}
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Appends an item (position -1 or past the end) or inserts it at `position`
  // clamped to 0..count; returns the item.
  PopupMenuItem* AddItem(std::string text, int flags = 0, int position = -1);
  PopupMenuItem* AddSeparator(int position = -1);
  // Adds an entry that opens `submenu`, which the menu then owns.
  PopupMenuItem* AddSubmenu(std::string text, std::unique_ptr<PopupMenu> submenu,
                            int position = -1);

  int ItemCount() const { return static_cast<int>(items.size()); }
  // Null for an index out of range.
  PopupMenuItem* Item(int index) const;
  // The text shown for the item at `index`: numbered when the menu has a prefix.
  std::string DisplayText(int index) const;

  int Prefix() const { return prefix; }
  void SetPrefix(int p) { prefix = p; }
  int ChosenIndex() const { return chosenIndex; }
  void SetChosenIndex(int index) { chosenIndex = index; }

private:
  PopupMenuItem* Insert(std::unique_ptr<PopupMenuItem> item, int position);

  int prefix;
  int chosenIndex = -1;
  std::vector<std::unique_ptr<PopupMenuItem>> items;
};
