#pragma once

#include "IPlug/IPlugBase.h"
#include "IPlug/PluginDescription.h"
#include "platform/vst3/Vst3Controller.h"
#include "platform/vst3/Vst3Processing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class IPlugVST3View;

// The component's and the controller's state calls have the same names and signatures; these
// bridges give each its own name, so one object can answer both.
class IPlugVST3ComponentSide : public vst3::IComponent {
public:
  vst3::tresult setState(vst3::IBStream* state) final { return SetComponentState(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return GetComponentState(state); }

protected:
  ~IPlugVST3ComponentSide() = default;
  virtual vst3::tresult SetComponentState(vst3::IBStream* state) = 0;
  virtual vst3::tresult GetComponentState(vst3::IBStream* state) = 0;
};

class IPlugVST3ControllerSide : public vst3::IEditController {
public:
  vst3::tresult setState(vst3::IBStream* state) final { return SetControllerState(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return GetControllerState(state); }

protected:
  ~IPlugVST3ControllerSide() = default;
  virtual vst3::tresult SetControllerState(vst3::IBStream* state) = 0;
  virtual vst3::tresult GetControllerState(vst3::IBStream* state) = 0;
};

// The plug-in core bound to VST3: one object is the component, its audio processor and its
// edit controller, so the editor and the processing share the parameters. The parameters are
// the core's, under the ids of their host identifiers (1..16), plus the host's master bypass
// (kBypassId), handed to the core's SetHostBypass: the plug-in crossfades to the input delayed
// by the latency, as its own "Bypass" does. Parameter changes that come with a block are applied
// at their sample offsets: the block is processed in pieces between them. 32-bit audio is
// widened into the core's double buffers; 64-bit audio is bound to them as it is (no float
// conversion). Blocks of any length are processed in slices of at most
// BlockSize() frames, in place or not.
//
// The component state is the plug-in's own state (SaveState/LoadState); the controller state
// holds the editor's scale. A state that does not load whole is refused and changes nothing.
// A restored state, an activation and the start of processing settle the parameters
// (SettleParameters): the next block starts at its values instead of gliding to them.
//
// Threads: setup and state calls on the host's main thread, process on the audio thread (no
// allocation, no system call, no lock of the binding's own), the editor's gestures on the main
// thread.
class IPlugVST3 : public IPlugBase,
                  public IPlugVST3ComponentSide,
                  public vst3::IAudioProcessor,
                  public IPlugVST3ControllerSide {
public:
  // The host's master bypass; outside the range of the plug-in's parameter ids.
  static constexpr vst3::ParamID kBypassId = 1000;
  static constexpr int kDefaultBlockFrames = 1024;
  // The largest scratch size taken from a host's maximum block length; longer blocks are sliced.
  static constexpr int kMaxBlockFrames = 16384;
  // The largest component state read from a host; anything longer is refused.
  static constexpr int kMaxStateBytes = 1 << 20;
  // Parameter queues of one block beyond this many are applied at the block's start.
  static constexpr int kMaxQueues = 64;

  IPlugVST3(int parameterCount, const char* channelConfig, int presetCount, const char* effectName,
            const char* productName, const char* makerName, std::uint32_t version,
            std::uint32_t uniqueId, std::uint32_t makerId, int latency);
  ~IPlugVST3() override;

  // Makes the instance the class with `channels` audio channels per bus (1 or 2) described by
  // `info`, whose controller class is `controllerId`. False for a channel count the core lacks.
  // [setup thread]
  bool Setup(int channels, const PluginDescription& info, const vst3::Uid& controllerId);
  int Channels() const { return channels; }

  // ---- FUnknown ----
  vst3::tresult queryInterface(const vst3::TUID iid, void** object) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  // ---- IPluginBase ----
  vst3::tresult initialize(vst3::FUnknown* context) override;
  vst3::tresult terminate() override;

  // ---- IComponent ----
  vst3::tresult getControllerClassId(vst3::TUID classId) override;
  vst3::tresult setIoMode(vst3::int32 mode) override;
  vst3::int32 getBusCount(vst3::int32 type, vst3::int32 direction) override;
  vst3::tresult getBusInfo(vst3::int32 type, vst3::int32 direction, vst3::int32 index,
                           vst3::BusInfo& bus) override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
  vst3::tresult activateBus(vst3::int32 type, vst3::int32 direction, vst3::int32 index,
                            vst3::TBool state) override;
  vst3::tresult setActive(vst3::TBool state) override;

  // ---- IAudioProcessor ----
  // Only the class's own arrangement (one bus in, one out, of its channel count) is accepted.
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
  vst3::tresult getBusArrangement(vst3::int32 direction, vst3::int32 index,
                                  vst3::SpeakerArrangement& arrangement) override;
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 getLatencySamples() override;
  // Refuses a rate the plug-in's filters cannot run at and an unknown sample size.
  vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
  vst3::tresult setProcessing(vst3::TBool state) override;
  // [audio thread]
  vst3::tresult process(vst3::ProcessData& data) override;
  vst3::uint32 getTailSamples() override { return 0; }

  // ---- IEditController ----
  vst3::tresult setComponentState(vst3::IBStream* state) override;
  vst3::int32 getParameterCount() override;
  vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::String128 string) override;
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                      vst3::ParamValue& valueNormalized) override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id,
                                          vst3::ParamValue valueNormalized) override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
  vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
  // The controller's value, which the editor shows; the processing follows the changes that
  // come with the blocks.
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
  vst3::IPlugView* createView(vst3::FIDString name) override;

  // ---- plug-in core to host ----
  // [ui thread]
  void BeginParameterGesture(int index) override;
  // [ui thread]
  void SendParameterToHost(int index, double normalized) override;
  // [ui thread]
  void EndParameterGesture(int index) override;
  // Every value goes to the host as an edit, and the host reads the values again; nothing while a
  // state the host gave loads.
  // [ui thread]
  void AnnouncePresetChange() override;
  // The open view asks the host's frame for the size.
  // [ui thread]
  void ReportEditorSize(int width, int height) override;

  // The view open on this instance (null: none); the view sets and clears it.
  // [ui thread]
  void SetView(IPlugVST3View* view) { openView = view; }
  // The parameter index of a parameter id; -1 for the bypass and unknown ids.
  int IndexOfId(vst3::ParamID id) const;

protected:
  vst3::tresult SetComponentState(vst3::IBStream* state) override;
  vst3::tresult GetComponentState(vst3::IBStream* state) override;
  vst3::tresult SetControllerState(vst3::IBStream* state) override;
  vst3::tresult GetControllerState(vst3::IBStream* state) override;

private:
  // A parameter change from the block's queue, applied before the frames from its offset.
  void ApplyChange(vst3::ParamID id, double normalized);
  // Applies the changes due at `frame` and returns the next change's offset (or `frames`).
  int ApplyChangesDueAt(int frame, int frames, int queueCount);
  // Processes `frames` frames from `offset` of the block's buses (in Sample, float or double),
  // bypassed or not.
  template <typename Sample>
  void ProcessPiece(const vst3::ProcessData& data, int offset, int frames);
  bool LoadComponentState(vst3::IBStream* stream);

  int channels = 0;
  vst3::Uid controllerClass{};
  std::vector<vst3::ParamID> parameterIds;
  std::atomic<vst3::uint32> references{1};
  vst3::IComponentHandler* handler = nullptr;
  IPlugVST3View* openView = nullptr;
  // While a component state loads (host thread).
  bool restoringState = false;
  bool (*supportsRate)(double) = nullptr;

  // Set up before processing starts.
  vst3::int32 sampleSize = vst3::kSample32;
  int maxBlock = kDefaultBlockFrames;
  double setupRate = 44100.0;

  // The audio thread's own: the block's queues.
  struct QueueCursor {
    vst3::IParamValueQueue* queue = nullptr;
    vst3::ParamID id = 0;
    int points = 0;
    int next = 0;
  };
  std::array<QueueCursor, kMaxQueues> queues{};
  // The bypass value a host reads back from the controller.
  std::atomic<double> bypassNormalized{0.0};
};

// Supplied by the plug-in module: the plug-in class behind the binding (null when it cannot be
// made) and its description.
IPlugVST3* MakeVST3Plug();
const PluginDescription& VST3PluginInfo();
