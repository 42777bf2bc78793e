/*
 * Test doubles for the three sides that preset code talks to: the plug-in with its host, the
 * preset menu and the editor. Calls coming in are appended to public lists, counted or kept as the
 * last value, and a test reads these members directly. Answers going out are fixed or set by the
 * test beforehand. Apart from the menu's entries, no recording is reset here, so a test that looks
 * at one step must clear or compare.
 */
#pragma once

#include "IPlug/IPlugBase.h"
#include "RecordingEditor.h"
#include "presets/PresetEditorLink.h"
#include "presets/PresetMenu.h"

#include <string>
#include <utility>
#include <vector>

namespace korvel::test {

// A plug-in core with four parameters whose defaults normalize to 0.5, 0.5, 0 and 0.25, and
// the host side recorded.
class PresetsTestPlugin : public IPlugBase {
public:
  static constexpr int kParameterCount = 4;

  // The definitions must cover indices 0 to kParameterCount - 1. Freq, for example, starts in the
  // middle of its range: (155 - 10) / (300 - 10) = 0.5.
  PresetsTestPlugin()
      : IPlugBase(kParameterCount, "1-1", 1, "Test", "", "Maker", 0x010000, FourCharCode("Tst1"),
                  FourCharCode("Mkr1"), 0, kPluginFormatAAX) {
    GetParameter(0)->DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    GetParameter(1)->DefineDouble("Freq", 155.0, 10.0, 300.0, 1.0, "Hz");
    GetParameter(2)->DefineBool("Switch", false);
    GetParameter(3)->DefineDouble("Amount", 0.25, 0.0, 1.0, 0.1);
  }

  void ParameterChanged(int index) override { changed.push_back(index); }
  void BeginParameterGesture(int) override {}
  void SendParameterToHost(int index, double normalized) override {
    sent.push_back({index, normalized});
  }
  void EndParameterGesture(int) override {}
  void AnnouncePresetChange() override { ++announced; }
  int SamplePosition() override { return 0; }
  double Tempo() override { return 120.0; }
  void TimeSignature(int& numerator, int& denominator) override { numerator = denominator = 4; }
  void GetTimeInfo(TimeInfo& info) override { info = TimeInfo{}; }
  void ReportEditorSize(int, int) override {}
  void PresetApplied() override { ++applied; }

  // Returns a fresh copy in index order, so snapshots taken before and after a step can be
  // compared.
  std::vector<double> Normalized() {
    std::vector<double> values;
    for (int i = 0; i < kParameterCount; ++i)
      values.push_back(GetParameter(i)->Normalized());
    return values;
  }

  std::vector<int> changed;
  std::vector<std::pair<int, double>> sent;
  int announced = 0;
  int applied = 0;
};

class RecordingMenu : public PresetMenu {
public:
  void ShowText(const std::string& text) override { shown.push_back(text); }
  // Drops the names alone; entryCount and marked keep their last values until they are set again.
  void ClearEntries() override { entries.clear(); }
  void AddEntry(const std::string& name) override { entries.push_back(name); }
  void SetEntryCount(int count) override { entryCount = count; }
  void MarkEntry(int index) override { marked = index; }
  int ChosenIndex() const override { return chosen; }

  std::vector<std::string> shown;
  std::vector<std::string> entries;
  // Starts at -1 so that a reported count of zero can be told from no report.
  int entryCount = -1;
  int marked = -1;
  int chosen = 0;
};

class ScriptedEditorLink : public PresetEditorLink {
public:
  void MarkAllControlsDirty() override { ++redraws; }
  std::string PromptForSaveFile(const std::string& fileName, const std::string& directory,
                                const std::string& extensions) override {
    // Recorded before the answer is chosen, so cancelled dialogs are listed too.
    prompts.push_back({fileName, directory, extensions});
    // Each answer is given once; a dialog asked again gets the next of laterAnswers, and once
    // they are used up it is cancelled.
    std::string given = std::move(answer);
    // A moved-from string has no guaranteed content, so it is cleared explicitly. With answer "a"
    // and laterAnswers {"b"}, the first call gives "a", the second "b", and the third is
    // cancelled.
    answer.clear();
    if (!laterAnswers.empty()) {
      answer = laterAnswers.front();
      laterAnswers.erase(laterAnswers.begin());
    }
    return given;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  struct Prompt {
    std::string fileName, directory, extensions;
  };
  std::string answer;
  std::vector<std::string> laterAnswers;
  std::vector<Prompt> prompts;
  std::vector<std::string> messages;
  int redraws = 0;
};

} // namespace korvel::test
