#include "editor/KorvelEditor.h"

#include "editor/EditorSkin.h"
#include "editor/PWBackground.h"
#include "editor/PWButton.h"
#include "editor/PWBypassButton.h"
#include "editor/PWText.h"
#include "editor/PWVintageKnob2.h"
#include "editor/PresetBar.h"
#include "graphics/IPlugGraphics.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace KorvelEditor {
namespace {

struct Design {
  double x, y, w, h;
};

// One concentric pair: an outer ring with its caption glyph and, when `innerParam` is not
// negative, an inner knob at the same centre.
struct KnobRow {
  Design ring;
  int ringParam;
  const char* caption;
  int ringStyle;
  int innerParam;
  int innerStyle;
  double labelFontSize;
};

const KnobRow kRows[] = {
    {{20, 30, 110, 110}, 0, EditorSkin::glyphInOut, 4, 14, 2, 12},
    {{150, 30, 110, 110}, 1, EditorSkin::glyphLowShelf, 1, 2, 1, 0},
    {{280, 30, 110, 110}, 3, EditorSkin::glyphBell, 1, 4, 1, 0},
    {{410, 30, 110, 110}, 5, EditorSkin::glyphHighShelf, 1, 6, 1, 0},
    {{540, 30, 110, 110}, 7, EditorSkin::glyphHighPass, 3, -1, 0, 0},
};

// The band bypass lamps: left edge and parameter.
const std::pair<double, int> kLamps[] = {{140, 10}, {270, 11}, {400, 12}, {530, 13}};

// MakeScaledRect at DPI scale `s`.
Rect Scaled(double s, double x, double y, double w, double h) {
  return {x * s, y * s, (x + w) * s, (y + h) * s};
}

Rect PresetBarRect(double s) {
  return Scaled(s, 0, 154, kDesignWidth, 36);
}

// The panel's control rectangles at DPI scale `s`, in the order Build attaches the controls:
// the one place the panel's layout is written.
std::vector<Rect> PanelRects(double s) {
  std::vector<Rect> rects{Scaled(s, 0, 0, kDesignWidth, kDesignHeight)};
  for (const KnobRow& row : kRows) {
    const Design& d = row.ring;
    rects.push_back(Scaled(s, d.x, d.y, d.w, d.h));
    if (row.innerParam >= 0) rects.push_back(Scaled(s, d.x + 22, d.y + 22, 66, 66));
  }
  for (const auto& lamp : kLamps)
    rects.push_back(Scaled(s, lamp.first, 15, 32, 32));
  rects.push_back(Scaled(s, 667, 118, 56, 24)); // phase
  rects.push_back(Scaled(s, 664, 36, 64, 64));  // Soft Tran
  rects.push_back(Scaled(s, 670, 92, 50, 20));  // its label
  rects.push_back(Scaled(s, 10, 5, 50, 30));    // logo
  rects.push_back(Scaled(s, 680, 0, 50, 30));   // product name
  return rects;
}

// Hands out the layout's rectangles in attach order.
class RectSource {
public:
  explicit RectSource(std::vector<Rect> rects) : rects(std::move(rects)) {}
  const Rect& Next() { return rects.at(next++); }

private:
  std::vector<Rect> rects;
  std::size_t next = 0;
};

void AddBands(IPlugBase* plug, IPlugGraphics* graphics, RectSource& rects) {
  for (const KnobRow& row : kRows) {
    const bool paired = row.innerParam >= 0;
    auto* ring = new PWVintageKnob2(plug, rects.Next(), row.ringParam, row.caption, paired, false,
                                    row.ringStyle, true);
    ring->SetLabelOffsetX(70);
    if (row.labelFontSize > 0) ring->SetLabelFontSize(row.labelFontSize);
    graphics->AttachControl(ring);
    if (!paired) continue;
    auto* inner = new PWVintageKnob2(plug, rects.Next(), row.innerParam, "", true, true,
                                     row.innerStyle, false);
    inner->SetValueHidden(true);
    graphics->AttachControl(inner);
    ring->SetPartner(inner);
    inner->SetPartner(ring);
  }
}

void AddSwitches(IPlugBase* plug, IPlugGraphics* graphics, RectSource& rects) {
  for (const auto& lamp : kLamps)
    graphics->AttachControl(new PWBypassButton(plug, rects.Next(), lamp.second, false));
  graphics->AttachControl(new PWFasicaButton(plug, rects.Next(), 8, EditorSkin::glyphPhase, 11,
                                             graphics->Skin()->IconFont(), true, true));
}

void AddLabelsAndSoftTran(IPlugBase* plug, IPlugGraphics* graphics, RectSource& rects) {
  EditorSkin* skin = graphics->Skin();
  auto* softTran = new PWVintageKnob2(plug, rects.Next(), 15, "", false, false, 1, false);
  softTran->SetValueHidden(true);
  graphics->AttachControl(softTran);
  // After the knob, so its drop shadow does not darken the label; labels take no clicks, so the
  // knob keeps those where the two overlap.
  graphics->AttachControl(new PWText(plug, rects.Next(), "SOFTRAN", 9, skin->TextFont(),
                                     skin->transparent, skin->labelText, false, 0));
  graphics->AttachControl(new PWText(plug, rects.Next(), EditorSkin::glyphLogo, 25,
                                     skin->IconFont(), skin->transparent, skin->accent, false, 0));
  graphics->AttachControl(new PWText(plug, rects.Next(), "Korvel", 14, skin->HeadlineFont(),
                                     skin->transparent, skin->productNameColor, false, 0));
}

// Places every control of the editor (panel, then preset bar) as a new editor at DPI scale `s`
// would place it; false, changing nothing, for a control list this layout did not build.
bool Relayout(IPlugGraphics& graphics, double s) {
  std::vector<Rect> rects = PanelRects(s);
  const std::vector<Rect> bar = PresetBar::LayoutRects(PresetBarRect(s), s, true);
  rects.insert(rects.end(), bar.begin(), bar.end());
  auto* background = dynamic_cast<PWBackground*>(graphics.GetControl(0));
  if (static_cast<int>(rects.size()) != graphics.ControlCount() || background == nullptr ||
      graphics.Skin() == nullptr)
    return false;
  for (std::size_t i = 0; i < rects.size(); ++i)
    graphics.GetControl(static_cast<int>(i))->SetDesignRect(rects[i]);
  background->SetBackground(
      graphics.Skin()->MakeBackgroundGradient(static_cast<int>(kDesignHeight * s)));
  return true;
}

} // namespace

void Build(IPlugBase* plug) {
  auto skinOwner = std::make_shared<EditorSkin>();
  EditorSkin* skin = skinOwner.get();
  // Sizes itself from the pixel density, takes the skin and attaches itself to the core.
  auto* graphics = new IPlugGraphics(plug, std::move(skinOwner));
  const double s = graphics->QueryDpiScale();
  RectSource rects(PanelRects(s));
  graphics->AttachControl(new PWBackground(
      plug, rects.Next(), skin->BackgroundGradient(static_cast<int>(kDesignHeight * s))));
  AddBands(plug, graphics, rects);
  AddSwitches(plug, graphics, rects);
  AddLabelsAndSoftTran(plug, graphics, rects);
}

PresetBar* BuildPresetBar(IPlugBase* plug, PWPresetsManager* manager) {
  IPlugGraphics* graphics = AttachedGraphics(plug);
  if (!graphics) return nullptr;
  auto* bar =
      new PresetBar(plug, PresetBarRect(graphics->QueryDpiScale()), kBypassParam, manager, true);
  // The whole editor exists now, so it can be laid out again at another pixel density.
  graphics->SetRelayout(&Relayout);
  return bar;
}

} // namespace KorvelEditor
