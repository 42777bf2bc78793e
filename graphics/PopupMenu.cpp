/*
 * Builds menus as a tree: a menu owns its items through unique_ptr, and an item may own a submenu
 * in turn. The adding methods all go through Insert, which settles the position, and DisplayText
 * numbers a text when asked, leaving the stored one as it is.
 */
#include "graphics/PopupMenu.h"

#include <algorithm>
#include <cstdio>

PopupMenuItem::PopupMenuItem(std::string text, int flags, std::unique_ptr<PopupMenu> submenu)
    : text(std::move(text)), flags(flags), submenu(std::move(submenu)) {}

// Defined here, where PopupMenu is complete; in the header it is still only declared when the
// item's unique_ptr to it appears.
PopupMenuItem::~PopupMenuItem() = default;

// With 3 items, -1 and 7 both append at 3, while 1 goes before the second item. The returned
// pointer outlives later insertions, since the vector moves the owning pointers and not the items.
PopupMenuItem* PopupMenu::Insert(std::unique_ptr<PopupMenuItem> item, int position) {
  const int count = ItemCount();
  const int at = position < 0 ? count : std::clamp(position, 0, count);
  PopupMenuItem* added = item.get();
  items.insert(items.begin() + at, std::move(item));
  return added;
}

PopupMenuItem* PopupMenu::AddItem(std::string text, int flags, int position) {
  return Insert(std::make_unique<PopupMenuItem>(std::move(text), flags), position);
}

PopupMenuItem* PopupMenu::AddSeparator(int position) {
  return Insert(std::make_unique<PopupMenuItem>("", PopupMenuItem::kSeparator), position);
}

PopupMenuItem* PopupMenu::AddSubmenu(std::string text, std::unique_ptr<PopupMenu> submenu,
                                     int position) {
  return Insert(std::make_unique<PopupMenuItem>(std::move(text), 0, std::move(submenu)), position);
}

PopupMenuItem* PopupMenu::Item(int index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return items[index].get();
}

std::string PopupMenu::DisplayText(int index) const {
  const PopupMenuItem* item = Item(index);
  if (!item) return {};
  const char* format = nullptr;
  switch (prefix) {
  case kPrefix1:
    format = "%1d: %s";
    break;
  case kPrefix2:
    format = "%02d: %s";
    break;
  case kPrefix3:
    format = "%03d: %s";
    break;
  default:
    return item->Text();
  }
  // The first call only measures. The extra byte takes the terminating NUL, which the final resize
  // drops: index 4 with kPrefix2 and "Sine" gives "05: Sine".
  const int needed = std::snprintf(nullptr, 0, format, index + 1, item->Text().c_str());
  std::string shown(static_cast<std::size_t>(needed) + 1, '\0');
  std::snprintf(shown.data(), shown.size(), format, index + 1, item->Text().c_str());
  shown.resize(static_cast<std::size_t>(needed));
  return shown;
}
