#pragma once

class IPlugBase;
class PresetBar;
class PWPresetsManager;

// The Korvel editor: a design canvas of kDesignWidth x kDesignHeight logical pixels (the size
// Korvel's description gives every binding) scaled by the screen's pixel density (never below 1).
namespace KorvelEditor {

constexpr int kDesignWidth = 740;
constexpr int kDesignHeight = 190;

// Creates the skin and the graphics object, attaches it to `plug` and attaches every control
// of the layout table (rectangle, control kind, parameter and options per row), partners
// linked. Runs once, from the plug-in's constructor, after the parameters exist.
void Build(IPlugBase* plug);

// Creates the preset bar along the bottom over the presets manager (which must exist); its
// controls are attached after the layout's, and from then on the graphics object can lay the
// whole editor out again at another pixel density (IPlugGraphics::AdoptScreenDensity). Null
// when no editor is attached.
PresetBar* BuildPresetBar(IPlugBase* plug, PWPresetsManager* manager);

} // namespace KorvelEditor
