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
  graphics->AddPixelAlignedRoundedRectanglePath(cr, drawLeft, drawTop, drawWidth, drawHeight,
                                                ScaleLength(3));
  cairo_set_source(cr, skin->midGrey);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  cairo_set_font_face(cr, skin->TextFont());
  cairo_set_font_size(cr, ScaleLength(fontSize));
  cairo_set_source(cr, skin->labelText);
  const double left = drawLeft + ScaleLength(10);
  const std::string text = FittedText(cr, CairoSafeText(Caption()), drawLeft + drawWidth - left);
  // The clip is only a guard: the fitted text already ends inside the box.
  cairo_save(cr);
  cairo_rectangle(cr, drawLeft, drawTop, drawWidth, drawHeight);
  cairo_clip(cr);
  cairo_move_to(cr, left, drawTop + drawHeight / 2 + ScaleLength(4));
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
  return true;
}

std::string PWPresetMenu::FittedText(cairo_t* cr, const std::string& text, double room) const {
  // Left-aligned, the caption keeps the same margin on the right as on the left.
  const double width = room - ScaleLength(10);
  const auto advance = [cr](const std::string& candidate) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, candidate.c_str(), &extents);
    return extents.x_advance;
  };
  if (advance(text) <= width) return text;
  static const std::string kEllipsis = "\u2026";
  // The longest run of whole characters that fits with the ellipsis after it.
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  std::size_t low = 0, high = ends.size(); // ends[0 .. low) fit; ends[high ..) do not
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (advance(text.substr(0, ends[mid]) + kEllipsis) <= width)
      low = mid + 1;
    else
      high = mid;
  }
  return (low == 0 ? std::string() : text.substr(0, ends[low - 1])) + kEllipsis;
}
