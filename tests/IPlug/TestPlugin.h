/*
 * Answers the core's host-facing calls with fixed values, empty bodies or log entries, so a test
 * can drive the plug-in and then read the public fields. The two flags, set between calls, switch
 * processing from the base class to the built-in filter and make state loading fail. Nothing here
 * clears the logs, counters or filter history, so they accumulate over the object's life unless
 * the test resets them.
 */
#pragma once

#include "IPlug/IPlugBase.h"
#include "RecordingEditor.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvel::test {

// A plug-in core with the host side stubbed out and every call recorded. Its processing is a
// one-pole low-pass per channel, so the output depends on the history and a block split in the
// wrong place shows up in the result.
class TestPlugin : public IPlugBase {
public:
  static constexpr std::uint32_t kVersion = 0x030200;

  explicit TestPlugin(int parameterCount = 4, const char* channels = "1-1 2-2", int presetCount = 1,
                      int latency = 2, std::uint32_t version = kVersion)
      : IPlugBase(parameterCount, channels, presetCount, "Test Effect", "Test Product",
                  "Test Maker", version, FourCharCode("Tst1"), FourCharCode("Mkr1"), latency,
                  kPluginFormatAAX) {
    // The first 1024 notifications are appended without reallocating.
    changed.reserve(1024);
  }

  using IPlugBase::CreateBypassDelay;

  void ParameterChanged(int index) override {
    changed.push_back(index);
    // Runs after the index is logged, so the callback already finds it in the list.
    if (onParameterChanged) onParameterChanged(index);
  }

  void ProcessDouble(double** in, double** out, int frames) override {
    if (!filtering) {
      IPlugBase::ProcessDouble(in, out, frames);
      return;
    }
    // Counted only while filtering; blocks handed to the base class leave both statistics
    // untouched.
    ++processCalls;
    largestBlock = std::max(largestBlock, frames);
    const int channels = std::min(InputCount(), OutputCount());
    for (int c = 0; c < channels && c < 2; ++c) {
      for (int s = 0; s < frames; ++s) {
        // From zero state, a constant input of 1 gives states 0.25 then 0.4375, hence outputs 0.75
        // then 0.9375.
        state[c] += 0.25 * (in[c][s] - state[c]);
        out[c][s] = state[c] + 0.5 * in[c][s];
      }
    }
  }

  int LoadState(const StateChunk& chunk, int pos) override {
    // The forced failure returns before the chunk is read.
    return failLoads ? -1 : IPlugBase::LoadState(chunk, pos);
  }

  void BeginParameterGesture(int index) override { gestures.push_back({index, true}); }
  void SendParameterToHost(int index, double normalized) override {
    sent.push_back({index, normalized});
  }
  void EndParameterGesture(int index) override { gestures.push_back({index, false}); }
  void AnnouncePresetChange() override {}
  int SamplePosition() override { return 0; }
  double Tempo() override { return 120.0; }
  void TimeSignature(int& numerator, int& denominator) override {
    numerator = 4;
    denominator = 4;
  }
  void GetTimeInfo(TimeInfo& info) override { info = TimeInfo{}; }
  void ReportEditorSize(int, int) override {}
  void PresetsChanged() override { ++presetsChanged; }

  bool filtering = false;
  bool failLoads = false;
  int processCalls = 0;
  int largestBlock = 0;
  int presetsChanged = 0;
  double state[2] = {0.0, 0.0};
  std::vector<int> changed;
  std::vector<std::pair<int, double>> sent;
  // True marks a begin and false an end; sent values go to a separate list, so their order
  // relative to gestures is not kept.
  std::vector<std::pair<int, bool>> gestures;
  void (*onParameterChanged)(int) = nullptr;
};

} // namespace korvel::test
