#pragma once

#include "IPlug/IPlugBase.h"
#include "bindings/aax/IPlugAAX_CIPlugParameters.h"

#include <atomic>
#include <string>
#include <vector>

template <typename T>
class AAX_CParameter;
class AAX_ITransport;

// The AAX form of the plug-in core. Every IPlugParameter becomes one host parameter with the
// identifier index + 1 (decimal text); the host's "Master Bypass" comes first under the
// identifier the library gives it. Values travel host -> plug-in through
// UpdateParameterNormalizedValue and plug-in -> host through the library's automation calls;
// the host's echo of a value the editor sent is where ParameterChanged runs.
//
// Threads: UpdateParameterNormalizedValue on any host thread (no lock); SetParameterFromUi and
// the gesture calls on the user-interface thread (under the plug-in lock); RenderBlock on the
// audio thread (no lock, no allocation); chunks and EffectInit on host threads.
class IPlugAAX : public IPlugBase, public AAX_CIPlugParameters {
public:
  IPlugAAX(int parameterCount, const char* channelConfig, int presetCount, const char* effectName,
           const char* productName, const char* makerName, std::uint32_t version,
           std::uint32_t uniqueId, std::uint32_t makerId, int latency);
  ~IPlugAAX() override;

  // Host to plug-in. A normalized value outside 0..1 is clamped; NaN is refused
  // (AAX_ERROR_INVALID_ARGUMENT) and changes nothing. Takes no lock.
  // [host thread]
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalized,
                                            AAX_EUpdateSource source) override;
  // [host thread]
  AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) override;
  // [host thread]
  AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) override;
  // Refuses (AAX_ERROR_INVALID_CHUNK_ID) a state larger than the record's capacity, fSize.
  // [host thread]
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
  // Refuses (AAX_ERROR_INVALID_ARGUMENT) a state LoadState cannot read whole; nothing changes and
  // the host is sent nothing then. A restored state is settled at once (SettleParameters).
  // [host thread]
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  // A chunk of another identifier compares equal; a chunk too short or malformed to hold the
  // whole parameter block compares different.
  // [host thread]
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) override;
  // No lock, no allocation. The master bypass goes to the core's SetHostBypass before every
  // block; the plug-in fades it.
  // [audio thread]
  void RenderBlock(AAX_SIPlugRenderInfo* info) override;

  // Plug-in core to host.
  // [ui thread]
  void BeginParameterGesture(int index) override;
  // [ui thread]
  void SendParameterToHost(int index, double normalized) override;
  // [ui thread]
  void EndParameterGesture(int index) override;
  // Under the plug-in lock.
  // [ui thread]
  void SetParameterFromUi(int index, double normalized) override;
  // [setup thread]
  void SetLatencySamples(int samples) override;
  // [host or ui thread]
  void AnnouncePresetChange() override {}
  // [ui thread]
  void ReportEditorSize(int width, int height) override;

  // The host's transport as of the last render call; zeros and false before the first.
  // [audio thread]
  int SamplePosition() override;
  // [audio thread]
  double Tempo() override;
  // [audio thread]
  void TimeSignature(int& numerator, int& denominator) override;
  // [audio thread]
  void GetTimeInfo(TimeInfo& info) override;

  // The host identifier of parameter `index`; "" for an index without one (before EffectInit or
  // out of range).
  // [any thread]
  const char* ParameterIdFor(int index) const;

protected:
  // [host thread]
  AAX_Result EffectInit() override;

private:
  void AddHostParameter(int index);
  // Decimal identifier minus one; -1 for anything that is not a decimal parameter number.
  static int IndexFromId(AAX_CParamID id);

  AAX_CParameter<bool>* bypassParameter = nullptr;
  std::atomic<AAX_ITransport*> transport{nullptr};
  std::vector<std::string> parameterIds;
};
