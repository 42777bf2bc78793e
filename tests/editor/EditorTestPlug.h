#pragma once

#include "IPlug/IPlugBase.h"
#include "editor/EditorSkin.h"
#include "editor/KorvelEditor.h"
#include "editor/PresetBar.h"
#include "equaliser/Korvel.h"
#include "equaliser/KorvelInfo.h"
#include "graphics/IPlugGraphics.h"
#include "presets/PWPresetsManager.h"

#include <memory>
#include <string>
#include <vector>

// Finding the editor's controls by what they are, never by where the layout attached them.

// The first control of `graphics` bound to parameter `param` that is a T, or null.
template <class T = IControl>
T* ControlFor(const IGraphics& graphics, int param) {
  for (int i = 0; i < graphics.ControlCount(); ++i) {
    IControl* c = graphics.GetControl(i);
    if (c->paramIdx == param)
      if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

// Every control of `graphics` that is a T, in attach order.
template <class T>
std::vector<T*> ControlsOf(const IGraphics& graphics) {
  std::vector<T*> found;
  for (int i = 0; i < graphics.ControlCount(); ++i)
    if (auto* t = dynamic_cast<T*>(graphics.GetControl(i))) found.push_back(t);
  return found;
}

// The position of `control` in `graphics` (what FindControlAt answers), or -1.
inline int IndexOf(const IGraphics& graphics, const IControl* control) {
  for (int i = 0; i < graphics.ControlCount(); ++i)
    if (graphics.GetControl(i) == control) return i;
  return -1;
}

// A plug-in core with Korvel's sixteen parameters and the full editor, built in the plug-in's
// order (parameters, editor, presets manager, preset bar, first preset slot), with its presets in
// a folder the test names. In place of a host binding it records what a host would be told:
// gestures, values and editor sizes.
class EditorTestPlug : public IPlugBase {
public:
  explicit EditorTestPlug(const std::string& presetsFolder)
      : IPlugBase(Korvel::kParameterCount, KorvelInfo().channelConfig, 1, KorvelInfo().name, "",
                  KorvelInfo().maker, KorvelInfo().version, 1, 1, 2, 0) {
    DefineParameters();
    KorvelEditor::Build(this);
    manager = std::make_unique<PWPresetsManager>(this, Korvel::kParameterCount, presetsFolder);
    bar.reset(KorvelEditor::BuildPresetBar(this, manager.get()));
    RecallPreset(0);
  }
  ~EditorTestPlug() override {
    manager.reset();
    bar.reset();
  }

  void BeginParameterGesture(int index) override { events.push_back(Event("begin", index)); }
  void SendParameterToHost(int index, double normalized) override {
    events.push_back(Event("send", index));
    lastSent = normalized;
  }
  void EndParameterGesture(int index) override { events.push_back(Event("end", index)); }
  void AnnouncePresetChange() override {}
  void ReportEditorSize(int width, int height) override {
    reportedSizes.push_back({width, height});
  }

  IPlugGraphics* Graphics() const { return dynamic_cast<IPlugGraphics*>(GetEditor()); }
  EditorSkin* Skin() const { return Graphics()->Skin(); }
  PresetBar* Bar() const { return bar.get(); }
  PWPresetsManager& Manager() const { return *manager; }
  template <class T = IControl>
  T* ControlFor(int param) const {
    return ::ControlFor<T>(*Graphics(), param);
  }
  template <class T>
  std::vector<T*> ControlsOf() const {
    return ::ControlsOf<T>(*Graphics());
  }
  // The normalized value of parameter `index`.
  double Normalized(int index) const { return GetParameter(index)->Normalized(); }
  // What the record holds for one gesture step, value or end of parameter `index`.
  static std::string Event(const char* kind, int index) {
    return std::string(kind) + " " + std::to_string(index);
  }
  int CountEvents(const std::string& event) const {
    int n = 0;
    for (const auto& e : events)
      n += e == event;
    return n;
  }

  std::vector<std::string> events;
  double lastSent = -1.0;
  struct Size {
    int width, height;
    bool operator==(const Size&) const = default;
  };
  std::vector<Size> reportedSizes;

private:
  // Korvel's own parameter records (kKorvelParameters), so that their names, ranges and
  // defaults have one home.
  void DefineParameters();

  std::unique_ptr<PWPresetsManager> manager;
  std::unique_ptr<PresetBar> bar;
};
