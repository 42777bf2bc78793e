#pragma once

#include "IPlug/IPlugBase.h"

// A plug-in core with sixteen gain parameters and the host side stubbed out, so a benchmark
// measures only the core's (or the editor's) own work.
class BenchPlugin : public IPlugBase {
public:
  BenchPlugin()
      : IPlugBase(16, "1-1 2-2", 1, "Bench", "", "Bench", 0x010000, FourCharCode("Bnch"),
                  FourCharCode("Bnch"), 2, kPluginFormatAAX) {
    for (int i = 0; i < ParameterCount(); ++i)
      GetParameter(i)->DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB", "", 1.0);
  }
  void BeginParameterGesture(int) override {}
  void SendParameterToHost(int, double) override {}
  void EndParameterGesture(int) override {}
  void AnnouncePresetChange() override {}
  void ReportEditorSize(int, int) override {}
};
