#include "editor/KorvelEditor.h"

#include "editor/EditorSkin.h"
#include "editor/PWBackground.h"
#include "editor/PWButton.h"
#include "editor/PWBypassButton.h"
#include "editor/PWText.h"
#include "editor/PWVintageKnob2.h"
#include "editor/PresetBar.h"
#include "equaliser/KorvelParameters.h"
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

// A control bound to no parameter.
constexpr int kNoParameter = -1;

// What a row of the layout attaches.
enum class Control {
  Background, // the panel's gradient
  Ring,       // a knob with its caption glyph and read-out, around its cap when it has one
  Cap,        // a knob inside a ring, its read-out hidden until it is used
  Knob,       // a knob on its own without caption or read-out
  Lamp,       // a band's bypass lamp
  Switch,     // a raised switch with a glyph
  Text,       // a fixed label that takes no clicks
};

// The skin's faces and inks a text row names.
enum class Face { Text, Icon, Headline };
enum class Ink { Label, Accent, ProductName };

// What a row's control needs besides its rectangle and parameter; unused fields stay at their
// defaults.
struct Options {
  const char* text = "";      // a ring's caption, a switch's glyph, a text's characters
  int style = 0;              // a knob's colour style
  int fontSize = 0;           // a switch's or a text's size; a ring's read-out (0: its own)
  int partner = kNoParameter; // the parameter of a ring's cap, or of a cap's ring
  Face face = Face::Text;     // a text's face
  Ink ink = Ink::Label;       // a text's colour
};

struct LayoutRow {
  Design rect;
  Control control;
  int param;
  Options options;
};

// The panel, one row per control in attach order (later rows are drawn over earlier ones and
// take clicks first): the one place its layout is written.
const LayoutRow kLayout[] = {
    {{0, 0, kDesignWidth, kDesignHeight}, Control::Background, kNoParameter, {}},
    {{20, 30, 110, 110},
     Control::Ring,
     kDrive,
     {.text = EditorSkin::glyphInOut, .style = 4, .fontSize = 12, .partner = kOutput}},
    {{42, 52, 66, 66}, Control::Cap, kOutput, {.style = 2, .partner = kDrive}},
    {{150, 30, 110, 110},
     Control::Ring,
     kLowShelfFreq,
     {.text = EditorSkin::glyphLowShelf, .style = 1, .partner = kLowShelfGain}},
    {{172, 52, 66, 66}, Control::Cap, kLowShelfGain, {.style = 1, .partner = kLowShelfFreq}},
    {{280, 30, 110, 110},
     Control::Ring,
     kMidFreq,
     {.text = EditorSkin::glyphBell, .style = 1, .partner = kMidGain}},
    {{302, 52, 66, 66}, Control::Cap, kMidGain, {.style = 1, .partner = kMidFreq}},
    {{410, 30, 110, 110},
     Control::Ring,
     kHighShelfFreq,
     {.text = EditorSkin::glyphHighShelf, .style = 1, .partner = kHighShelfGain}},
    {{432, 52, 66, 66}, Control::Cap, kHighShelfGain, {.style = 1, .partner = kHighShelfFreq}},
    {{540, 30, 110, 110},
     Control::Ring,
     kHighPassFreq,
     {.text = EditorSkin::glyphHighPass, .style = 3}},
    {{140, 15, 32, 32}, Control::Lamp, kLowShelfBypass, {}},
    {{270, 15, 32, 32}, Control::Lamp, kMidBypass, {}},
    {{400, 15, 32, 32}, Control::Lamp, kHighShelfBypass, {}},
    {{530, 15, 32, 32}, Control::Lamp, kHighPassBypass, {}},
    {{667, 118, 56, 24}, Control::Switch, kPhase, {.text = EditorSkin::glyphPhase, .fontSize = 11}},
    {{664, 36, 64, 64}, Control::Knob, kSoftTran, {.style = 1}},
    // After the knob, so its drop shadow does not darken the label; labels take no clicks, so
    // the knob keeps those where the two overlap.
    {{670, 92, 50, 20}, Control::Text, kNoParameter, {.text = "SOFTRAN", .fontSize = 9}},
    {{10, 5, 50, 30},
     Control::Text,
     kNoParameter,
     {.text = EditorSkin::glyphLogo, .fontSize = 25, .face = Face::Icon, .ink = Ink::Accent}},
    {{680, 0, 50, 30},
     Control::Text,
     kNoParameter,
     {.text = "Korvel", .fontSize = 14, .face = Face::Headline, .ink = Ink::ProductName}},
};
constexpr int kLayoutSize = static_cast<int>(std::size(kLayout));

// MakeScaledRect at DPI scale `s`.
Rect Scaled(double s, const Design& d) {
  return {d.x * s, d.y * s, (d.x + d.w) * s, (d.y + d.h) * s};
}

Rect PresetBarRect(double s) {
  return Scaled(s, {0, 154, kDesignWidth, 36});
}

cairo_font_face_t* FaceOf(EditorSkin* skin, Face face) {
  switch (face) {
  case Face::Icon:
    return skin->IconFont();
  case Face::Headline:
    return skin->HeadlineFont();
  case Face::Text:
    break;
  }
  return skin->TextFont();
}

cairo_pattern_t* InkOf(EditorSkin* skin, Ink ink) {
  switch (ink) {
  case Ink::Accent:
    return skin->accent;
  case Ink::ProductName:
    return skin->productNameColor;
  case Ink::Label:
    break;
  }
  return skin->labelText;
}

IControl* MakeControl(IPlugBase* plug, IPlugGraphics* graphics, const LayoutRow& row, double s) {
  EditorSkin* skin = graphics->Skin();
  const Rect rect = Scaled(s, row.rect);
  const Options& o = row.options;
  switch (row.control) {
  case Control::Background:
    return new PWBackground(plug, rect,
                            skin->BackgroundGradient(static_cast<int>(kDesignHeight * s)));
  case Control::Ring: {
    const bool paired = o.partner != kNoParameter;
    auto* ring = new PWVintageKnob2(plug, rect, row.param, o.text, paired, false, o.style, true);
    ring->SetLabelOffsetX(70);
    if (o.fontSize > 0) ring->SetLabelFontSize(o.fontSize);
    return ring;
  }
  case Control::Cap: {
    auto* cap = new PWVintageKnob2(plug, rect, row.param, "", true, true, o.style, false);
    cap->SetValueHidden(true);
    return cap;
  }
  case Control::Knob: {
    auto* knob = new PWVintageKnob2(plug, rect, row.param, "", false, false, o.style, false);
    knob->SetValueHidden(true);
    return knob;
  }
  case Control::Lamp:
    return new PWBypassButton(plug, rect, row.param, false);
  case Control::Switch:
    return new PWFasicaButton(plug, rect, row.param, o.text, o.fontSize, skin->IconFont(), true,
                              true);
  case Control::Text:
    return new PWText(plug, rect, o.text, o.fontSize, FaceOf(skin, o.face), skin->transparent,
                      InkOf(skin, o.ink), false, 0);
  }
  return nullptr;
}

// The knob attached for the row whose parameter is `param`, among `attached` (one per row).
PWVintageKnob2* KnobFor(const std::vector<IControl*>& attached, int param) {
  for (int i = 0; i < kLayoutSize; ++i)
    if (kLayout[i].param == param) return dynamic_cast<PWVintageKnob2*>(attached[i]);
  return nullptr;
}

// Places every control of the editor (panel, then preset bar) as a new editor at DPI scale `s`
// would place it; false, changing nothing, for a control list this layout did not build.
bool Relayout(IPlugGraphics& graphics, double s) {
  std::vector<Rect> rects;
  for (const LayoutRow& row : kLayout)
    rects.push_back(Scaled(s, row.rect));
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
  // Sizes itself from the pixel density, takes the skin and attaches itself to the core.
  auto* graphics =
      new IPlugGraphics(plug, std::make_shared<EditorSkin>(), kDesignWidth, kDesignHeight);
  const double s = graphics->QueryDpiScale();
  std::vector<IControl*> attached;
  for (const LayoutRow& row : kLayout) {
    attached.push_back(MakeControl(plug, graphics, row, s));
    graphics->AttachControl(attached.back());
  }
  for (int i = 0; i < kLayoutSize; ++i) {
    if (kLayout[i].options.partner == kNoParameter) continue;
    auto* knob = dynamic_cast<PWVintageKnob2*>(attached[i]);
    if (knob) knob->SetPartner(KnobFor(attached, kLayout[i].options.partner));
  }
}

PresetBar* BuildPresetBar(IPlugBase* plug, PWPresetsManager* manager) {
  IPlugGraphics* graphics = AttachedGraphics(plug);
  if (!graphics) return nullptr;
  auto* bar = new PresetBar(plug, PresetBarRect(graphics->QueryDpiScale()), kBypass, manager, true);
  // The whole editor exists now, so it can be laid out again at another pixel density.
  graphics->SetRelayout(&Relayout);
  return bar;
}

} // namespace KorvelEditor
