#pragma once

#include "IPlug/BypassDelayLine.h"
#include "IPlug/ChannelBuffers.h"
#include "IPlug/HostType.h"
#include "IPlug/IPlugParameter.h"
#include "IPlug/StateChunk.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class IGraphics;

// A four-character code as a 32-bit value, first character in the most significant byte:
// FourCharCode("Korv") == 0x4B6F7276.
constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// Code of the host binding that built a plug-in object (GetPluginFormat).
enum PluginFormat : std::int32_t {
  kPluginFormatAAX = 3,
  kPluginFormatLV2 = 4,
  kPluginFormatVST3 = 5,
  kPluginFormatCLAP = 6,
};

// Snapshot of the host transport, filled by GetTimeInfo.
struct TimeInfo {
  double tempo = 0.0;          // beats per minute
  double samplePosition = 0.0; // samples since the start of the host's timeline
  double beatPosition = 0.0;   // quarter notes
  double loopStart = 0.0;      // quarter notes
  double loopEnd = 0.0;        // quarter notes
  std::int32_t numerator = 0;
  std::int32_t denominator = 0;
  bool playing = false;
  bool looping = false;
};

// One preset slot: a name and the state stored in it.
struct PresetSlot {
  static constexpr std::size_t kMaxNameLength = 255;
  bool initialised = false;
  std::string name = "Default";
  StateChunk chunk;
};

// The host-neutral core of a plug-in: the parameter table, sample rate and latency, the preset
// slots, the attached editor and the block slicing. The channels and the buffers audio passes
// through are a ChannelBuffers, the whole-effect bypass's delay a BypassDelayLine; the core's
// channel and per-block operations hand on to them. A host binding derives from it and supplies
// the operations that talk to the host; the plug-in class overrides processing and state.
//
// Threads: the user-interface thread (editor), the audio thread (the per-block path: connect,
// bind, RunProcessing, PassThrough) and host threads that set parameters and state. The audio
// thread never takes the lock; parameter values are atomic. Channel buffers, block size, latency
// and the bypass delay line are set up before processing starts and afterwards touched only by
// the audio thread.
//
// Blocks longer than the block size are processed in slices of at most BlockSize() frames:
// BindInputBuffers keeps the host input pointers and converts the first slice; RunProcessing and
// PassThrough convert each further slice from those pointers, call ProcessDouble (or the
// pass-through) once per slice and write each slice to the host outputs. The scratch buffers are
// never written past their end, and ProcessDouble never sees more than BlockSize() frames.
class IPlugBase {
public:
  static constexpr std::size_t kMaxNameLength = 127;

  // channelConfig: pairs "in-out" separated by spaces ("1-1 2-2"); the largest input and output
  // counts seen give the channel counts. A pair that does not parse counts as 0-0.
  // [setup thread]
  IPlugBase(int parameterCount, const char* channelConfig, int presetCount, const char* effectName,
            const char* productName, const char* makerName, std::uint32_t version,
            std::uint32_t uniqueId, std::uint32_t makerId, int latency, int pluginFormat);
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;
  // Deletes the attached editor first, then everything else.
  virtual ~IPlugBase();

  // Prepares processing for the current sample rate, before processing starts.
  // [host thread]
  virtual void Reset() {}
  // Parameter `index` has a new value; audio may be running.
  // [host or ui thread]
  virtual void ParameterChanged(int index) { (void)index; }
  // Processes `frames` (at most BlockSize()) frames. Base form: copies input i to output i
  // for every i below both channel counts and zero-fills the other outputs.
  // [audio thread]
  virtual void ProcessDouble(double** inputs, double** outputs, int frames);
  // Appends the state to `chunk`; base form is SaveParameters.
  // [host or ui thread]
  virtual bool SaveState(StateChunk& chunk);
  // Reads the state at `pos`; returns the end of what was read or -1 (callers treat <= 0 as
  // failure). Base form is LoadParameters.
  // [host thread]
  virtual int LoadState(const StateChunk& chunk, int pos);
  // Compares the parameter block stored at double index `pos` of `data` (`size` bytes) with the
  // current values: ParameterBlockMatches at byte offset 8 * pos. Takes no lock.
  // [host thread]
  virtual bool StateMatches(const std::uint8_t* data, int size, int pos) const;
  // Rescales the attached editor's controls.
  // [ui thread]
  virtual void RescaleControls();
  // A control changed parameter `index`. Base form: sets the value, sends it to the host and
  // calls ParameterChanged.
  // [ui thread]
  virtual void SetParameterFromUi(int index, double normalized);
  // [ui thread]
  virtual void BeginParameterGesture(int index) = 0;
  // [ui thread]
  virtual void SendParameterToHost(int index, double normalized) = 0;
  // [ui thread]
  virtual void EndParameterGesture(int index) = 0;
  // The current preset changed.
  // [host or ui thread]
  virtual void AnnouncePresetChange() = 0;
  // Transport queries: report what the host gave with the last block. Base form, for a binding
  // that reads no transport: zeros.
  // [audio thread]
  virtual int SamplePosition() { return 0; }
  // [audio thread]
  virtual double Tempo() { return 0.0; }
  // [audio thread]
  virtual void TimeSignature(int& numerator, int& denominator) { numerator = denominator = 0; }
  // [audio thread]
  virtual void GetTimeInfo(TimeInfo& info) { info = TimeInfo{}; }
  // [any thread]
  virtual HostType GetHostType() const { return hostType; }
  // [any thread]
  virtual int GetPluginFormat() const { return pluginFormat; }
  // The editor's size changed.
  // [ui thread]
  virtual void ReportEditorSize(int width, int height) = 0;
  // Attaches (and takes ownership of) the editor's graphics object and pushes every parameter's
  // normalized value into it; ignored when an editor is attached already or graphics is null
  // (an ignored object stays with the caller; attaching the same object again is harmless).
  // [setup thread]
  virtual void AttachEditor(IGraphics* graphics);
  // [host or ui thread]
  virtual void PresetsChanged() {}
  // A preset was applied by the presets manager. Base form: SettleParameters, so its values are
  // reached at once.
  // [ui thread]
  virtual void PresetApplied() { SettleParameters(); }
  // The values set since the last block are to be reached at once rather than approached, as
  // where nothing was playing before them: every binding calls it after a state restore, a host
  // preset and an activation. Base form: nothing (the base follows every value at once).
  // [any thread]
  virtual void SettleParameters() {}
  // Sizes every channel's scratch array to `frames` zeros (negative counts as 0), before
  // processing starts.
  // [setup thread]
  virtual void SetMaxBlockSize(int frames);
  // Stores the latency (negative counts as 0) and resizes and clears the bypass delay line,
  // before processing starts.
  // [setup thread]
  virtual void SetLatencySamples(int samples);
  // Pushes every parameter's plain value into the attached editor.
  // [host or ui thread]
  virtual void RefreshParameterControls();

  // What a host that keeps the parameter values itself (as LV2 control ports) saves beside them:
  // the current preset's name and the editor's user scale. Base form: no preset name, and the
  // attached editor's scale (1.0 without one).
  // [host or ui thread]
  virtual std::string CurrentPresetName() const { return {}; }
  // [host or ui thread]
  virtual double EditorUserScale() const;
  // Restoring them (a state restore, never while the editor is being used): `name` becomes the
  // current preset's name and is shown, without reading a preset or changing a parameter; the
  // scale is applied to the editor. Base form: nothing.
  // [host thread]
  virtual void RestorePresetName(const std::string& name) { (void)name; }
  // [host thread]
  virtual void RestoreEditorScale(double scale) { (void)scale; }

  // The record at `index`, or null when out of range.
  // [any thread]
  IPlugParameter* GetParameter(int index);
  // [any thread]
  const IPlugParameter* GetParameter(int index) const;
  int ParameterCount() const { return static_cast<int>(parameters.size()); }

  // Before processing starts.
  // [setup thread]
  void SetSamplingRate(double rate) { sampleRate = rate; }
  double SamplingRate() const { return sampleRate; }
  int BlockSize() const { return channels.BlockSize(); }
  int LatencySamples() const { return latency; }

  // Finds the host's type in the host table (HostTypeFromName).
  // [setup thread]
  void IdentifyHost(const char* hostName, int version);
  int HostVersion() const { return hostVersion; }

  // `version` as packed (0xMMMMmmpp), or major * 10000 + minor * 100 + patch when decimal.
  int VersionNumber(bool decimal) const;
  std::uint32_t UniqueId() const { return uniqueId; }
  std::uint32_t MakerId() const { return makerId; }
  const char* EffectName() const { return effectName; }
  const char* ProductName() const { return productName; }
  const char* MakerName() const { return makerName; }

  int InputCount() const { return channels.InputCount(); }
  int OutputCount() const { return channels.OutputCount(); }
  // False for an index out of range.
  // [any thread]
  bool InputConnected(int index) const { return channels.InputConnected(index); }
  // [any thread]
  bool OutputConnected(int index) const { return channels.OutputConnected(index); }

  // The per-block path; allocation-free. The connect and bind calls are ChannelBuffers' own: a
  // binding binds every channel each block (as the AAX binding does), and host buffers must
  // stay valid until RunProcessing or PassThrough returns.
  // [audio thread]
  void ConnectInputs(int first, int count, bool connected) {
    channels.ConnectInputs(first, count, connected);
  }
  // [audio thread]
  void ConnectOutputs(int first, int count, bool connected) {
    channels.ConnectOutputs(first, count, connected);
  }
  // [audio thread]
  void BindInputBuffers(int first, int count, const float* const* hostBuffers, int frames) {
    channels.BindInputBuffers(first, count, hostBuffers, frames);
  }
  // [audio thread]
  void BindOutputBuffers(int first, int count, float* const* hostBuffers) {
    channels.BindOutputBuffers(first, count, hostBuffers);
  }
  // A 64-bit host's buffers: copied into and out of the double-precision processing unchanged.
  // [audio thread]
  void BindInputBuffers(int first, int count, const double* const* hostBuffers, int frames) {
    channels.BindInputBuffers(first, count, hostBuffers, frames);
  }
  // [audio thread]
  void BindOutputBuffers(int first, int count, double* const* hostBuffers) {
    channels.BindOutputBuffers(first, count, hostBuffers);
  }
  // The host's own bypass (the AAX master bypass, LV2's "enabled" port, ...): every binding
  // hands it over with this one call, before the block it applies to, and then always calls
  // RunProcessing. A plug-in that plays it itself (FadesHostBypass) crossfades to the delayed
  // input; for any other, RunProcessing passes the delayed input through while it is on.
  // [any thread]
  void SetHostBypass(bool bypassed) { hostBypass.store(bypassed, std::memory_order_relaxed); }
  // [any thread]
  bool HostBypassed() const { return hostBypass.load(std::memory_order_relaxed); }
  // Runs ProcessDouble over `frames` frames in slices of at most BlockSize() and narrows every
  // connected, bound output into its host buffer (the pass-through instead while the host
  // bypass is on and the plug-in does not play it itself). Without scratch buffers (block size
  // 0) the host outputs are filled with zeros.
  // [audio thread]
  void RunProcessing(int frames);
  // The double-precision pass-through over the scratch buffers: the inputs delayed by the
  // latency when there is a bypass delay line and a latency, otherwise copied; outputs without
  // an input are zero-filled. At most BlockSize() frames are touched.
  // [audio thread]
  void PassThroughBuffers(int frames) { channels.PassThrough(frames, ActiveBypassDelay()); }
  // PassThroughBuffers over `frames` frames in slices, narrowed into the host outputs.
  // [audio thread]
  void PassThrough(int frames);
  // Feeds the bypass delay line with `inputs` and writes the delayed inputs to `delayed`, for
  // every channel below both channel counts (the inputs are copied when there is no delay line
  // or no latency); at most BlockSize() frames. Returns how many channels were written. A plug-in
  // that keeps the line fed while it processes can switch to the delayed input at any block.
  // [audio thread]
  int DelayInputs(double* const* inputs, double* const* delayed, int frames) {
    return channels.DelayInputs(inputs, delayed, frames, ActiveBypassDelay());
  }

  // Loads slot `index` (or, if it was never used, stores the current state in it under the name
  // "User preset") and makes it current; false for an index out of range, for the current slot
  // when it is initialised, and when the slot's state does not load.
  // [host or ui thread]
  bool RecallPreset(int index);
  // The name is cut to 255 bytes; an index out of range is ignored. The presets manager calls
  // it under its own lock.
  // [host or ui thread]
  void RenamePreset(int index, std::string_view name);
  int PresetCount() const { return static_cast<int>(presets.size()); }
  int CurrentPreset() const { return currentPreset; }
  // Null for an index out of range.
  const PresetSlot* GetPresetSlot(int index) const;

  // The current preset's notes. Only the presets manager reads and writes them, always under its
  // own lock; nothing else may touch them while it can run.
  // [host or ui thread]
  void SetPresetNote1(std::string_view note) { presetNote1 = note; }
  // [host or ui thread]
  void SetPresetNote2(std::string_view note) { presetNote2 = note; }
  // [host or ui thread]
  const std::string& PresetNote1() const { return presetNote1; }
  // [host or ui thread]
  const std::string& PresetNote2() const { return presetNote2; }

  // Appends one double per parameter (its plain value) in index order; true unless the chunk
  // is empty afterwards. Takes no lock.
  // [host or ui thread]
  bool SaveParameters(StateChunk& chunk) const;
  // True when the parameter block at `byteOffset` of `data` (`size` bytes) equals the current
  // values at single precision (every difference below 0.00001), so values a host carried
  // through floats still match. A block that does not fit, or a negative offset, does not match.
  // StateMatches uses it; takes no lock.
  // [host thread]
  bool ParameterBlockMatches(const std::uint8_t* data, int size, long long byteOffset) const;
  // Under the lock: reads one double per parameter from `pos` and stores it with SetValue; the
  // first missing value sets that parameter to 0.0 (clamped) and ends the reading, later
  // parameters keep their values. Then ParameterChanged runs for every parameter, also when the
  // load failed. Returns the position after the block, or -1.
  // [host thread]
  int LoadParameters(const StateChunk& chunk, int pos);

  // The attached editor, or null. Set once during construction, so any thread may ask.
  // [any thread]
  IGraphics* GetEditor() const { return editor.get(); }
  // The plug-in's recursive lock (state loading, the binding's UI parameter writes).
  // [any thread]
  std::recursive_mutex& GetLock() const { return lock; }
  const BypassDelayLine* GetBypassDelay() const { return bypassDelay.get(); }

protected:
  // Creates the bypass delay line for the channel counts, sized for the current latency; does
  // nothing without inputs or when it exists already. Called by the host binding's constructor.
  // [setup thread]
  void CreateBypassDelay();
  // What every host binding's constructor does first: all channels connected, the bypass delay
  // line made, and the host identified by the binding's name for it, with the plug-in's version.
  // [setup thread]
  void PrepareForHost(const char* hostName);
  // Byte offset of the parameter block in a state string SaveState wrote, or -1 when the string
  // is too short or malformed to locate it; a binding compares a host's chunk with the current
  // values from there. The base state is the block alone; a plug-in class that writes a prefix
  // before the block parses it here, as its LoadState does. Takes no lock.
  // [host thread]
  virtual int ParameterBlockOffset(const StateChunk& chunk) const;
  // True for a plug-in whose ProcessDouble reads HostBypassed and plays the bypass itself; the
  // base form's false leaves it to RunProcessing's pass-through.
  // [audio thread]
  virtual bool FadesHostBypass() const { return false; }

private:
  // The delay line the pass-through plays, or null when there is none or no latency (then the
  // inputs are copied).
  BypassDelayLine* ActiveBypassDelay() { return latency != 0 ? bypassDelay.get() : nullptr; }
  // Calls ProcessDouble (or the pass-through) slice by slice over `frames` frames.
  void ProcessInSlices(int frames, bool passThrough);

  mutable std::recursive_mutex lock;
  std::int32_t hostVersion = 0;
  std::uint32_t uniqueId;
  std::uint32_t makerId;
  std::uint32_t version;
  char effectName[kMaxNameLength + 1] = {};
  char productName[kMaxNameLength + 1] = {};
  char makerName[kMaxNameLength + 1] = {};
  std::int32_t pluginFormat;
  HostType hostType = kHostNotIdentified;
  std::unique_ptr<IGraphics> editor;
  std::vector<std::unique_ptr<IPlugParameter>> parameters;
  std::vector<PresetSlot> presets;
  ChannelBuffers channels;
  std::string presetNote1;
  std::string presetNote2;
  std::int32_t currentPreset = 0;
  double sampleRate = 44100.0;
  std::int32_t latency;
  std::unique_ptr<BypassDelayLine> bypassDelay;
  std::atomic<bool> hostBypass{false};
};
