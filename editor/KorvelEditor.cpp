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

void AddBands(IPlugBase* plug, IPlugGraphics* graphics) {
  const KnobRow rows[] = {
      {{20, 30, 110, 110}, 0, EditorSkin::glyphInOut, 4, 14, 2, 12},
      {{150, 30, 110, 110}, 1, EditorSkin::glyphLowShelf, 1, 2, 1, 0},
      {{280, 30, 110, 110}, 3, EditorSkin::glyphBell, 1, 4, 1, 0},
      {{410, 30, 110, 110}, 5, EditorSkin::glyphHighShelf, 1, 6, 1, 0},
      {{540, 30, 110, 110}, 7, EditorSkin::glyphHighPass, 3, -1, 0, 0},
  };
  for (const KnobRow& row : rows) {
    const bool paired = row.innerParam >= 0;
    const Design& d = row.ring;
    auto* ring = new PWVintageKnob2(plug, graphics->MakeScaledRect(d.x, d.y, d.w, d.h),
                                    row.ringParam, row.caption, paired, false, row.ringStyle, true);
    ring->SetLabelOffsetX(70);
    if (row.labelFontSize > 0) ring->SetLabelFontSize(row.labelFontSize);
    graphics->AttachControl(ring);
    if (!paired) continue;
    auto* inner = new PWVintageKnob2(plug, graphics->MakeScaledRect(d.x + 22, d.y + 22, 66, 66),
                                     row.innerParam, "", true, true, row.innerStyle, false);
    inner->SetValueHidden(true);
    graphics->AttachControl(inner);
    ring->SetPartner(inner);
    inner->SetPartner(ring);
  }
}

void AddSwitches(IPlugBase* plug, IPlugGraphics* graphics) {
  const std::pair<double, int> lamps[] = {{140, 10}, {270, 11}, {400, 12}, {530, 13}};
  for (const auto& [x, param] : lamps)
    graphics->AttachControl(
        new PWBypassButton(plug, graphics->MakeScaledRect(x, 15, 32, 32), param, false));
  graphics->AttachControl(new PWFasicaButton(plug, graphics->MakeScaledRect(667, 118, 56, 24), 8,
                                             EditorSkin::glyphPhase, 11,
                                             graphics->Skin()->IconFont(), true, true));
}

void AddLabelsAndSoftTran(IPlugBase* plug, IPlugGraphics* graphics) {
  EditorSkin* skin = graphics->Skin();
  auto* softTran = new PWVintageKnob2(plug, graphics->MakeScaledRect(664, 36, 64, 64), 15, "",
                                      false, false, 1, false);
  softTran->SetValueHidden(true);
  graphics->AttachControl(softTran);
  // After the knob, so its drop shadow does not darken the label; labels take no clicks, so the
  // knob keeps those where the two overlap.
  graphics->AttachControl(new PWText(plug, graphics->MakeScaledRect(670, 92, 50, 20), "SOFTRAN", 9,
                                     skin->TextFont(), skin->transparent, skin->labelText, false,
                                     0));
  graphics->AttachControl(new PWText(plug, graphics->MakeScaledRect(10, 5, 50, 30),
                                     EditorSkin::glyphLogo, 25, skin->IconFont(), skin->transparent,
                                     skin->accent, false, 0));
  graphics->AttachControl(new PWText(plug, graphics->MakeScaledRect(680, 0, 50, 30), "Korvel", 14,
                                     skin->HeadlineFont(), skin->transparent,
                                     skin->productNameColor, false, 0));
}

} // namespace

void Build(IPlugBase* plug) {
  auto skinOwner = std::make_shared<EditorSkin>();
  EditorSkin* skin = skinOwner.get();
  // Sizes itself from the pixel density, takes the skin and attaches itself to the core.
  auto* graphics = new IPlugGraphics(plug, std::move(skinOwner));
  const double s = graphics->QueryDpiScale();
  graphics->AttachControl(
      new PWBackground(plug, graphics->MakeScaledRect(0, 0, kDesignWidth, kDesignHeight),
                       skin->BackgroundGradient(static_cast<int>(kDesignHeight * s))));
  AddBands(plug, graphics);
  AddSwitches(plug, graphics);
  AddLabelsAndSoftTran(plug, graphics);
}

PresetBar* BuildPresetBar(IPlugBase* plug, PWPresetsManager* manager) {
  IPlugGraphics* graphics = AttachedGraphics(plug);
  if (!graphics) return nullptr;
  return new PresetBar(plug, graphics->MakeScaledRect(0, 154, kDesignWidth, 36), kBypassParam,
                       manager, true);
}

} // namespace KorvelEditor
