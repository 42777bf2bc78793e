#include "editor/PWPresetMenu.h"

#include "editor/EditorSkin.h"
#include "graphics/CairoText.h"
#include "graphics/IPlugGraphics.h"
#include "presets/PWPresetsManager.h"

PWPresetMenu::PWPresetMenu(IPlugBase* plug, const Rect& rect)
    : PWControl(plug, rect), popupMenu(std::make_unique<PopupMenu>()) {}

PWPresetMenu::~PWPresetMenu() = default;

void PWPresetMenu::MouseDown(int, int, const MouseModifiers&) {
  PopupMenu* chosen = graphics->ShowPopupMenu(*popupMenu, rect);
  if (chosen) {
    const int i = chosen->ChosenIndex();
    chosenEntry = i;
    // Only an index that names an entry is used; anything else leaves the box as it was.
    if (i >= 0 && i < entryCount && i < static_cast<int>(entries.size())) {
      MarkEntry(i);
      ShowText(entries[static_cast<std::size_t>(i)].name);
      if (presetsManager) presetsManager->HandlePresetCommand(PWPresetsManager::kCommandChoose);
    }
  }
  MarkDirty(true);
}

void PWPresetMenu::ShowText(const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(captionLock);
    caption = text;
  }
  MarkDirty(true);
}

std::string PWPresetMenu::Caption() const {
  std::lock_guard<std::mutex> guard(captionLock);
  return caption;
}

void PWPresetMenu::ClearEntries() {
  entries.clear();
  RebuildPopup();
}

void PWPresetMenu::AddEntry(const std::string& name) {
  entries.push_back({name, false});
  RebuildPopup();
}

void PWPresetMenu::MarkEntry(int index) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i].checked = static_cast<int>(i) == index;
  RebuildPopup();
}

// Items keep their flags for life, so the list is rebuilt from the entries on every change.
void PWPresetMenu::RebuildPopup() {
  popupMenu = std::make_unique<PopupMenu>();
  for (const Entry& entry : entries)
    popupMenu->AddItem(entry.name, entry.checked ? PopupMenuItem::kChecked : 0);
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
