#include "editor/PWPresetMenu.h"

#include "editor/EditorSkin.h"
#include "graphics/CairoText.h"
#include "graphics/IPlugGraphics.h"
#include "presets/PWPresetsManager.h"

PWPresetMenu::PWPresetMenu(IPlugBase* plug, const Rect& rect) : PWControl(plug, rect) {}

PWPresetMenu::~PWPresetMenu() = default;

void PWPresetMenu::MouseDown(int, int, const MouseModifiers&) {
  const std::unique_ptr<PopupMenu> menu = BuildMenu();
  const PopupMenu* chosen = graphics->ShowPopupMenu(*menu, rect);
  if (chosen) {
    const int i = chosen->ChosenIndex();
    chosenEntry = i;
    // Only an index that names a counted entry is used (the list may have changed while it was
    // open); anything else leaves the box as it was.
    const PopupMenuItem* item = chosen == menu.get() ? menu->Item(i) : nullptr;
    if (item && i < entryCount) {
      MarkEntry(i);
      ShowText(item->Text());
      if (presetsManager) presetsManager->HandlePresetCommand(PWPresetsManager::kCommandChoose);
    }
  }
  MarkDirty(true);
}

void PWPresetMenu::ShowText(const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(lock);
    caption = text;
  }
  MarkDirty(true);
}

std::string PWPresetMenu::Caption() const {
  std::lock_guard<std::mutex> guard(lock);
  return caption;
}

void PWPresetMenu::ClearEntries() {
  std::lock_guard<std::mutex> guard(lock);
  entries.clear();
}

void PWPresetMenu::AddEntry(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock);
  entries.push_back({name, false});
}

void PWPresetMenu::MarkEntry(int index) {
  std::lock_guard<std::mutex> guard(lock);
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i].checked = static_cast<int>(i) == index;
}

std::unique_ptr<PopupMenu> PWPresetMenu::BuildMenu() const {
  auto menu = std::make_unique<PopupMenu>();
  std::lock_guard<std::mutex> guard(lock);
  for (const Entry& entry : entries)
    menu->AddItem(entry.name, entry.checked ? PopupMenuItem::kChecked : 0);
  return menu;
}

bool PWPresetMenu::Draw(cairo_t* cr) {
  graphics->AddRoundedRectanglePath(cr, drawLeft, drawTop, drawWidth, drawHeight, ScaleLength(3));
  cairo_set_source(cr, skin->midGrey);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  const std::string text = Caption();
  cairo_set_font_face(cr, skin->TextFont());
  cairo_set_font_size(cr, ScaleLength(fontSize));
  cairo_set_source(cr, skin->labelText);
  // Left-aligned and not clipped: a long name runs past the box.
  cairo_move_to(cr, drawLeft + ScaleLength(10), drawTop + drawHeight / 2 + ScaleLength(4));
  ShowTextSafely(cr, text);
  return true;
}
