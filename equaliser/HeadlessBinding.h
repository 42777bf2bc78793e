#pragma once

#include "IPlug/IPlugBase.h"
#include "IPlug/StateChunk.h"

#include <cstdint>

// Binding code of a plug-in object built without a host.
constexpr std::int32_t kPluginFormatHeadless = 0;

// The plug-in core run without a host: every channel connected, the bypass delay line created
// and blocks of up to 1024 frames, as a host binding sets them up, while the calls that would
// inform a host have nobody to tell and the transport stands at zero. It takes the same
// construction values as the AAX binding, so a plug-in class builds on either.
class HeadlessBinding : public IPlugBase {
public:
  static constexpr int kMaxBlockFrames = 1024;

  HeadlessBinding(int parameterCount, const char* channelConfig, int presetCount,
                  const char* effectName, const char* productName, const char* makerName,
                  std::uint32_t version, std::uint32_t uniqueId, std::uint32_t makerId, int latency)
      : IPlugBase(parameterCount, channelConfig, presetCount, effectName, productName, makerName,
                  version, uniqueId, makerId, latency, kPluginFormatHeadless) {
    ConnectInputs(0, InputCount(), true);
    ConnectOutputs(0, OutputCount(), true);
    CreateBypassDelay();
    SetMaxBlockSize(kMaxBlockFrames);
  }

  void BeginParameterGesture(int) override {}
  void SendParameterToHost(int, double) override {}
  void EndParameterGesture(int) override {}
  void AnnouncePresetChange() override {}
  int SamplePosition() override { return 0; }
  double Tempo() override { return 0.0; }
  void TimeSignature(int& numerator, int& denominator) override { numerator = denominator = 0; }
  void GetTimeInfo(TimeInfo& info) override { info = TimeInfo{}; }
  void ReportEditorSize(int, int) override {}

protected:
  // Byte offset of the parameter block in a state string, or -1 when it cannot be located. The
  // host bindings ask the plug-in class, which overrides it to skip its own prefix; the base
  // state is the block alone.
  virtual int ParameterBlockOffset(const StateChunk& chunk) const {
    return chunk.Size() >= 0 ? 0 : -1;
  }
};
