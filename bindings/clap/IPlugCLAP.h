#pragma once

#include "IPlug/IPlugBase.h"
#include "IPlug/PluginDescription.h"
#include "bindings/clap/CLAPOutputQueue.h"
#include "platform/clap/ClapExtensions.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// What the binding passes to an open editor window of the instance: the editor's own size
// changes, which the host hears of through its gui extension.
class IPlugCLAPEditorLink {
public:
  virtual ~IPlugCLAPEditorLink() = default;
  // [main]
  virtual void EditorSize(int width, int height) = 0;
};

// The plug-in core bound to CLAP. Host parameter ids are the parameter index + 1; one more id,
// ParameterCount() + 1, is the host's bypass, "Master Bypass" (a bypass parameter handed to the
// core's SetHostBypass: the plug-in crossfades to the input delayed by the latency, as its own
// "Bypass" does). Values travel in plain units both ways: the host's parameter
// events are applied at their frames (the block is processed in pieces between them), and the
// editor's gestures and values leave as output events of the next process or flush. An
// activation, the start of processing, a reset and a restored state settle the parameters
// (SettleParameters): the next block starts at its values instead of gliding to them. 32-bit
// audio is widened into the core's double buffers; 64-bit audio is bound to them as it is (no
// float conversion).
//
// Threads: [main] Setup, Activate, Deactivate, the parameter queries, the state and the editor
// calls; [audio] Process (no allocation, no lock: the engine's setters exclude each other only
// from a second setter thread, and while processing the host's events are the only setter);
// Flush on the audio thread while active, on the main thread otherwise.
class IPlugCLAP : public IPlugBase {
public:
  // The largest scratch size taken from a host's maximum frame count; longer blocks are sliced.
  static constexpr int kMaxBlockFrames = 16384;

  IPlugCLAP(int parameterCount, const char* channelConfig, int presetCount, const char* effectName,
            const char* productName, const char* makerName, std::uint32_t version,
            std::uint32_t uniqueId, std::uint32_t makerId, int latency);
  ~IPlugCLAP() override;

  // Runs `channels` channels (1 or 2, at most the core's count) for `host`, whose params
  // extension (when it has one) hears of queued editor changes. `records` are the parameters'
  // records, for their module paths. False for a channel count the core does not have.
  // [main]
  bool Setup(int channels, const clap_host* host, std::span<const ParameterRecord> records);
  int Channels() const { return channels; }
  // False for a rate the plug-in cannot run at or a frame range it cannot take.
  // [main]
  bool Activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames);
  // [main]
  void Deactivate() { active.store(false); }
  bool IsActive() const { return active.load(); }
  // [audio]
  std::int32_t Process(const clap_process* process);

  // ---- parameters ----
  clap_id HostBypassId() const { return static_cast<clap_id>(ParameterCount() + 1); }
  // [main]
  std::uint32_t HostParameterCount() const {
    return static_cast<std::uint32_t>(ParameterCount() + 1);
  }
  // [main]
  bool ParameterInfo(std::uint32_t index, clap_param_info& info) const;
  // [main]
  bool ParameterValue(clap_id id, double& value) const;
  // The plug-in's own display of `value` followed by its unit ("4.1kHz", "-3dB", "on").
  // [main]
  bool ValueToText(clap_id id, double value, char* out, std::uint32_t capacity) const;
  // The value the editor's entry box takes for `text` (ParseParameterText, clamped into the
  // range); false when the text names no value.
  // [main]
  bool TextToValue(clap_id id, const char* text, double& value) const;
  // [audio while active, else main]
  void Flush(const clap_input_events* in, const clap_output_events* out);
  // Applies one host event (parameter values; anything else is ignored).
  // [audio while active, else main]
  void ApplyEvent(const clap_event_header* event);

  // ---- state: the plug-in's SaveState chunk, the bytes the AAX-shaped module's chunk holds ----
  // [main]
  bool SaveHostState(const clap_ostream* stream);
  // Refused whole (false, nothing changed) when the bytes cannot be read or are not a state the
  // plug-in loads; after a load the host is asked to read the values again.
  // [main]
  bool LoadHostState(const clap_istream* stream);

  // ---- plug-in core to host ----
  // [main]
  void BeginParameterGesture(int index) override;
  // [main]
  void SendParameterToHost(int index, double normalized) override;
  // [main]
  void EndParameterGesture(int index) override;
  // Every value goes to the host, as after a preset, and the host hears that the state changed.
  // [main]
  void AnnouncePresetChange() override;
  // [main]
  void ReportEditorSize(int width, int height) override;
  // The open editor window (nullptr: none).
  // [main]
  void SetEditorLink(IPlugCLAPEditorLink* link) { editorLink = link; }

  const clap_host* Host() const { return host; }

private:
  // Index of a record's id, or -1.
  int IndexOf(clap_id id) const;
  void SetFromHost(clap_id id, double value);
  void QueueForHost(const CLAPOutputQueue::Entry& entry);
  // Frames [offset, offset + frames) of the host buffers, 64-bit ones when `wide`.
  void ProcessRange(const clap_process& process, std::uint32_t offset, std::uint32_t frames,
                    bool wide);
  // Binds `frames` frames from `at` of the ports' channel buffers (float or double).
  template <typename Sample>
  void BindSlice(Sample* const* in, Sample* const* out, std::uint32_t at, std::uint32_t frames);

  int channels = 0;
  const clap_host* host = nullptr;
  const clap_host_params* hostParams = nullptr;
  const clap_host_state* hostState = nullptr;
  std::span<const ParameterRecord> records;
  std::atomic<bool> active{false};
  CLAPOutputQueue toHost;
  IPlugCLAPEditorLink* editorLink = nullptr;
};

// Supplied by the plug-in module: the plug-in class behind the binding (null when it cannot be
// made).
IPlugCLAP* MakeCLAPPlug();
