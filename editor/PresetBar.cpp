/*
 * Lays out and builds the preset bar: one function computes the control rectangles, and the
 * constructor consumes them in the same order while it creates and attaches the controls. The
 * three command buttons report to the presets manager, which is also given the name box and a link
 * to the editor. A rectangle is matched to its control only by position, so the two functions must
 * change together.
 */
#include "editor/PresetBar.h"

#include "editor/EditorSkin.h"
#include "editor/PWBackground.h"
#include "editor/PWCornerResizer.h"
#include "editor/PWPresetMenu.h"
#include "graphics/IPlugGraphics.h"
#include "presets/PWPresetsManager.h"

#include <cmath>

PWPresetButton::PWPresetButton(IPlugBase* plug, const Rect& rect, const char* glyph,
                               int commandCode)
    : PWButton(plug, rect, -1, glyph, 16, AttachedSkin(plug)->IconFont(),
               AttachedSkin(plug)->transparent, AttachedSkin(plug)->midGrey,
               AttachedSkin(plug)->accent, false, true),
      commandCode(commandCode) {}

PWPresetButton::~PWPresetButton() = default;

// The base class handles the release first, then the command goes out; with no manager set nothing
// is sent.
void PWPresetButton::MouseUp(int x, int y, const MouseModifiers& mods) {
  PWButton::MouseUp(x, y, mods);
  if (presetsManager) presetsManager->HandlePresetCommand(commandCode);
}

bool PWPresetButton::Draw(cairo_t* cr) {
  const bool on = value > 0.0;
  // One pixel is left free on each side so that the outline, which is centred on the path, stays
  // inside the control.
  graphics->AddPixelAlignedRoundedRectanglePath(cr, drawLeft + 1, drawTop + 1, drawWidth - 2,
                                                drawHeight - 2, ScaleLength(2));
  cairo_set_source(cr, background);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source(cr, on ? skin->accent : skin->midGrey);
  cairo_stroke(cr);

  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, ScaleLength(labelFontSize));
  cairo_text_extents(cr, label.c_str(), &labelExtents);
  cairo_set_source(cr, on ? onTextColor : textColor);
  cairo_move_to(cr, drawLeft + drawWidth / 2 - labelExtents.width / 2 + ScaleLength(1),
                drawTop + drawHeight / 2 + labelExtents.height / 2 - 1);
  cairo_show_text(cr, label.c_str());
  return true;
}

namespace {

Rect MakeRect(double x, double y, double w, double h) {
  return {x, y, x + w, y + h};
}

} // namespace

// A 740 wide bar at scale 1 puts the name box at x 262 to 512 and the buttons at 200, 230 and 517.
// x counts from 0, so barRect.left only affects the width.
std::vector<Rect> PresetBar::LayoutRects(const Rect& barRect, double s, bool drawStrip) {
  const double width = barRect.right - barRect.left;
  const double top = barRect.top;
  std::vector<Rect> rects;
  if (drawStrip) rects.push_back(MakeRect(0, top, width, 36 * s));
  const Rect name = MakeRect(17 * s + (width - 250 * s) / 2, top + 8 * s, 250 * s, 20 * s);
  const double buttonTop = std::trunc(name.top - s);
  const double buttonWidth = std::trunc(27 * s);
  const double buttonHeight = std::trunc(name.bottom - name.top + 2 * s);
  for (const double x : {name.left - 62 * s, name.left - 32 * s, name.right + 5 * s})
    rects.push_back(MakeRect(x, buttonTop, buttonWidth, buttonHeight));
  rects.push_back(name);
  // The power button stays 5 pixels from the edge at every pixel density.
  rects.push_back(MakeRect(5, top, 36 * s, std::trunc(34 * s)));
  // Taken from fixed design coordinates and not from barRect, so a moved bar does not move it.
  rects.push_back({724 * s, 174 * s, (724 + 16) * s, (174 + 16) * s}); // the corner grip
  return rects;
}

PresetBar::PresetBar(IPlugBase* plug, const Rect& barRect, int bypassParamIdx,
                     PWPresetsManager* manager, bool drawStrip)
    : presetsManager(manager), editorLink(AttachedGraphics(plug)) {
  IPlugGraphics* graphics = AttachedGraphics(plug);
  EditorSkin* skin = AttachedSkin(plug);
  const std::vector<Rect> rects = LayoutRects(barRect, graphics->QueryDpiScale(), drawStrip);
  std::size_t next = 0;

  // Each use of next takes one rectangle, so drawStrip must be the flag given to LayoutRects;
  // otherwise the controls would get their neighbours' rectangles.
  if (drawStrip) graphics->AttachControl(new PWBackground(plug, rects[next++], skin->nearBlack));
  const auto makeButton = [&](const char* glyph, int code) {
    auto* button = new PWPresetButton(plug, rects[next++], glyph, code);
    button->SetPresetsManager(manager);
    graphics->AttachControl(button);
    return button;
  };
  previousButton = makeButton(EditorSkin::glyphPrevious, PWPresetButton::kCommandPrevious);
  nextButton = makeButton(EditorSkin::glyphNext, PWPresetButton::kCommandNext);
  saveButton = makeButton(EditorSkin::glyphSave, PWPresetButton::kCommandSave);

  menu = new PWPresetMenu(plug, rects[next++]);
  menu->SetPresetsManager(manager);
  graphics->AttachControl(menu);
  // The link and the menu are handed over before the rebuild so that it finds both. Without a
  // manager the box still shows the default name.
  if (manager) {
    manager->SetEditorLink(&editorLink);
    manager->SetPresetMenu(menu);
    manager->RebuildPresetMenu();
  }
  // The box starts with "Default" whatever the rebuild showed.
  menu->ShowText(PWPresetsManager::kDefaultName);

  powerButton = new PWPowerButton(plug, rects[next++], bypassParamIdx);
  graphics->AttachControl(powerButton);
  graphics->AttachControl(new PWCornerResizer(plug, rects[next++]));
}
