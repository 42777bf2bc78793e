#pragma once

#include "IPlug/IPlugBase.h"
#include "bindings/lv2/LV2PortLayout.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <string>
#include <thread>
#include <vector>

// What the binding passes on to an open UI of the same instance: the editor's own changes,
// which an LV2 host learns only from its UI's port writes. Called only on the UI's thread (the
// one that set the link); changes made on other threads (a state restore) are not passed on.
class IPlugLV2UiLink {
public:
  virtual ~IPlugLV2UiLink() = default;
  // [ui thread]
  virtual void ParameterGesture(int index, bool begin) = 0;
  // [ui thread]
  virtual void ParameterValue(int index, double normalized) = 0;
  // A preset changed every value at once.
  // [ui thread]
  virtual void PresetChanged() = 0;
  // [ui thread]
  virtual void EditorSize(int width, int height) = 0;
};

// The plug-in core bound to LV2. The control ports are the truth: every run() reads them and
// hands each changed value (clamped into its range; NaN is ignored) to its parameter and to
// ParameterChanged, every value at the first run after instantiation or activation. Audio is
// processed through the core's float buffers in slices of at most BlockSize() frames, so any
// block length works, input and output may share a buffer, and ports may be reconnected between
// runs. The "enabled" port is the host's bypass (0 = bypassed), handed to the core's
// SetHostBypass: the plug-in fades to the input delayed by the latency. Values at the first run
// after instantiation or activation and after a restored state are settled at once
// (SettleParameters); later port changes reach the plug-in as ordinary changes. The state saves
// what the ports do not carry, the current preset's name and the editor scale.
//
// Threads (the LV2 threading classes): instantiation (Setup, state save and restore, activate),
// audio (ConnectPort, Run: no allocation, no system call, no lock of the binding's own; the
// engine's setters exclude each other with a lock that only a second setter thread could hold,
// and in an LV2 host the ports are the only setter).
class IPlugLV2 : public IPlugBase {
public:
  // Block size when the host announces no maximum block length.
  static constexpr int kDefaultBlockFrames = 1024;
  // The largest scratch size taken from a host's maxBlockLength; longer blocks are sliced.
  static constexpr int kMaxBlockFrames = 16384;

  IPlugLV2(int parameterCount, const char* channelConfig, int presetCount, const char* effectName,
           const char* productName, const char* makerName, std::uint32_t version,
           std::uint32_t uniqueId, std::uint32_t makerId, int latency);
  ~IPlugLV2() override;

  // Runs `channels` audio channels (1 or 2, at most the core's channel count) at `rate`; reads
  // urid:map, log:log and the options (maxBlockLength) from `features` when the host offers
  // them. False for a channel count the core does not have.
  // [setup thread]
  bool Setup(int channels, double rate, const LV2_Feature* const* features);
  const LV2PortLayout& Layout() const { return layout; }

  // Ports outside the layout are ignored; a null pointer disconnects.
  // [audio thread]
  void ConnectPort(std::uint32_t port, void* data);
  // The next run hands every control value over again.
  // [host thread]
  void Activate();
  // `frames` of 0 only reads the control ports and writes the latency.
  // [audio thread]
  void Run(std::uint32_t frames);

  // The state extension's save and restore. A restore whose values have the wrong type, size or
  // form (a preset name longer than the core's 255 bytes among them) is refused
  // (LV2_STATE_ERR_BAD_TYPE) and changes nothing.
  // [host thread]
  LV2_State_Status SaveHostState(LV2_State_Store_Function store, LV2_State_Handle handle);
  // [host thread]
  LV2_State_Status RestoreHostState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // Plug-in core to host: an LV2 host learns values from its own ports, which only a UI of the
  // instance writes; without an open UI nothing is sent.
  // [ui thread]
  void BeginParameterGesture(int index) override;
  // [ui thread]
  void SendParameterToHost(int index, double normalized) override;
  // [ui thread]
  void EndParameterGesture(int index) override;
  // [host or ui thread]
  void AnnouncePresetChange() override;
  // [ui thread]
  void ReportEditorSize(int width, int height) override;
  // The open UI (nullptr: none) that passes the editor's changes to the host.
  // [ui thread]
  void SetUiLink(IPlugLV2UiLink* link);

  // The URI of the plug-in's state keys: "<plugin uri>#presetName" and "#editorScale".
  // [setup thread]
  void SetStateKeyBase(const char* pluginUri) { stateKeyBase = pluginUri; }

private:
  void ApplyControlPorts();
  void Process(std::uint32_t offset, int frames);
  std::uint32_t Map(const std::string& uri) const;

  LV2PortLayout layout;
  LV2_URID_Map* map = nullptr;
  std::string stateKeyBase;
  std::array<const float*, 2> audioIn{};
  std::array<float*, 2> audioOut{};
  std::vector<const float*> controls;
  std::vector<float> appliedControls; // the value each control port last handed over
  const float* enabled = nullptr;
  float* latencyOut = nullptr;
  bool applyAllControls = true;
  // A restored state asks the next run to settle at the values its ports then hold.
  std::atomic<bool> settleAtNextRun{false};
  // The link, for the thread that set it only: no other thread touches the UI object, which
  // that thread alone destroys.
  IPlugLV2UiLink* UiLink() const;
  std::atomic<IPlugLV2UiLink*> uiLink{nullptr};
  std::atomic<std::thread::id> uiThread{};
};
