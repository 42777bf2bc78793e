#pragma once

#include "IPlug/IPlugBase.h"
#include "editor/EditorSkin.h"
#include "editor/KorvelEditor.h"
#include "editor/PresetBar.h"
#include "graphics/IPlugGraphics.h"
#include "presets/PWPresetsManager.h"

#include <memory>
#include <string>
#include <vector>

// A plug-in core with Korvel's sixteen parameters and the full editor, built in the plug-in's
// order (parameters, editor, presets manager, preset bar, first preset slot). It records what a
// host would be told: gestures, values and editor sizes.
class EditorTestPlug : public IPlugBase {
public:
  explicit EditorTestPlug(const std::string& presetsFolder)
      : IPlugBase(16, "1-1 2-2", 1, "Korvel", "", "Pellwick", 0x030200, 1, 1, 2, 0) {
    DefineParameters();
    KorvelEditor::Build(this);
    manager = std::make_unique<PWPresetsManager>(this, 16, presetsFolder);
    bar.reset(KorvelEditor::BuildPresetBar(this, manager.get()));
    RecallPreset(0);
  }
  ~EditorTestPlug() override {
    manager.reset();
    bar.reset();
  }

  void BeginParameterGesture(int index) override {
    events.push_back("begin " + std::to_string(index));
  }
  void SendParameterToHost(int index, double normalized) override {
    events.push_back("send " + std::to_string(index));
    lastSent = normalized;
  }
  void EndParameterGesture(int index) override { events.push_back("end " + std::to_string(index)); }
  void AnnouncePresetChange() override {}
  int SamplePosition() override { return 0; }
  double Tempo() override { return 0.0; }
  void TimeSignature(int& numerator, int& denominator) override { numerator = denominator = 0; }
  void GetTimeInfo(TimeInfo& info) override { info = TimeInfo{}; }
  void ReportEditorSize(int width, int height) override {
    reportedSizes.push_back({width, height});
  }

  IPlugGraphics* Graphics() const { return dynamic_cast<IPlugGraphics*>(GetEditor()); }
  EditorSkin* Skin() const { return Graphics()->Skin(); }
  PresetBar* Bar() const { return bar.get(); }
  PWPresetsManager& Manager() const { return *manager; }
  template <class T>
  T* ControlAt(int index) const {
    return dynamic_cast<T*>(Graphics()->GetControl(index));
  }
  // The normalized value of parameter `index`.
  double Normalized(int index) const { return GetParameter(index)->Normalized(); }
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
  void DefineParameters() {
    struct Double {
      int index;
      const char* name;
      double defaultValue, minValue, maxValue, step;
      const char* label;
    };
    const Double doubles[] = {
        {0, "Drive", 0, -12, 12, 0.1, "dB"},
        {1, "Low Shelf Freq", 155, 10, 300, 1, "Hz"},
        {2, "Low Shelf Gain", 0, -12, 12, 0.1, "dB"},
        {3, "Mid Freq", 4.1, 0.3, 8, 0.1, "kHz"},
        {4, "Mid Gain", 0, -12, 12, 0.1, "dB"},
        {5, "High Shelf Freq", 11, 6, 16, 0.1, "kHz"},
        {6, "High Shelf Gain", 0, -12, 12, 0.1, "dB"},
        {7, "High Pass Freq", 5, 5, 1000, 1, "Hz"},
        {14, "Output", 0, -12, 12, 0.1, "dB"},
        {15, "Soft Tran", 0, 0, 1, 0.1, ""},
    };
    for (const Double& d : doubles)
      GetParameter(d.index)->DefineDouble(d.name, d.defaultValue, d.minValue, d.maxValue, d.step,
                                          d.label, "", 1.0);
    const char* bools[] = {
        "Phase",           "Bypass", "Low Shelf bypass", "Mid bypass", "High Shelf bypass",
        "High Pass bypass"};
    for (int i = 0; i < 6; ++i)
      GetParameter(8 + i)->DefineBool(bools[i], false, "", "");
  }

  std::unique_ptr<PWPresetsManager> manager;
  std::unique_ptr<PresetBar> bar;
};
