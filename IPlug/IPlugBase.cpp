/*
 * Ties the parameter table, presets, editor and audio path of a plug-in together behind virtual
 * hooks that a binding or plug-in class overrides. Audio runs through ProcessInSlices, which
 * loads, processes and stores one slice at a time, with either ProcessDouble or the delayed
 * pass-through in the middle. State is a run of doubles in parameter index order: SaveParameters
 * writes it, LoadParameters reads it under the lock, and ParameterBlockMatches compares it with
 * the current values. Presets reuse the same SaveState and LoadState hooks, so an overridden state
 * format applies to them too.
 */
#include "IPlug/IPlugBase.h"

#include "IPlug/BoundedText.h"
#include "graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// An absolute limit on the difference of two values already narrowed to float. From 128 upwards
// neighbouring floats lie further apart than this, so there only identical floats match.
constexpr double kStateMatchTolerance = 0.00001;

// Single precision as a host carries it; values beyond the float range become infinities
// (a plain conversion of such a value is undefined).
float NarrowToFloat(double v) {
  // A NaN fails both comparisons and reaches the cast, which keeps it a NaN.
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

IPlugBase::IPlugBase(int parameterCount, const char* channelConfig, int presetCount,
                     const char* newEffectName, const char* newProductName,
                     const char* newMakerName, std::uint32_t newVersion, std::uint32_t newUniqueId,
                     std::uint32_t newMakerId, int newLatency, int newPluginFormat)
    : uniqueId(newUniqueId), makerId(newMakerId), version(newVersion),
      pluginFormat(newPluginFormat), channels(channelConfig), latency(std::max(newLatency, 0)) {
  // Each record has its own allocation, so pointers from GetParameter do not depend on where the
  // vector keeps its elements. A negative count creates none.
  for (int i = 0; i < parameterCount; ++i)
    parameters.push_back(std::make_unique<IPlugParameter>());
  presets.resize(static_cast<std::size_t>(std::max(presetCount, 0)));
  CopyBoundedText(effectName, newEffectName, kMaxNameLength);
  CopyBoundedText(productName, newProductName, kMaxNameLength);
  CopyBoundedText(makerName, newMakerName, kMaxNameLength);
}

// Members are destroyed in reverse order of declaration and editor is declared before parameters,
// so without the explicit reset the parameters would go first.
IPlugBase::~IPlugBase() {
  // The editor's controls refer to the parameters, so it goes first.
  editor.reset();
}

void IPlugBase::CreateBypassDelay() {
  // SetDelay sizes the line by the input count, so without inputs there is nothing to hold. With
  // latency 0 the line still exists, but ActiveBypassDelay withholds it.
  if (bypassDelay || InputCount() == 0) return;
  bypassDelay = std::make_unique<BypassDelayLine>(InputCount(), OutputCount());
  bypassDelay->SetDelay(latency);
}

void IPlugBase::PrepareForHost(const char* hostName) {
  ConnectInputs(0, InputCount(), true);
  ConnectOutputs(0, OutputCount(), true);
  CreateBypassDelay();
  IdentifyHost(hostName, VersionNumber(false));
}

// ---------------------------------------------------------------------------------------------
// Parameters, host and version

IPlugParameter* IPlugBase::GetParameter(int index) {
  if (index < 0 || index >= ParameterCount()) return nullptr;
  return parameters[static_cast<std::size_t>(index)].get();
}

const IPlugParameter* IPlugBase::GetParameter(int index) const {
  if (index < 0 || index >= ParameterCount()) return nullptr;
  return parameters[static_cast<std::size_t>(index)].get();
}

void IPlugBase::SetParameterFromUi(int index, double normalized) {
  IPlugParameter* parameter = GetParameter(index);
  if (parameter == nullptr) return;
  // The value is stored before the host and ParameterChanged hear of it, so code they run already
  // reads the new one. The host receives the number passed in, not one read back from the
  // parameter.
  parameter->SetFromNormalized(normalized);
  SendParameterToHost(index, normalized);
  ParameterChanged(index);
}

void IPlugBase::IdentifyHost(const char* hostName, int newHostVersion) {
  hostType = HostTypeFromName(hostName);
  hostVersion = newHostVersion;
}

int IPlugBase::VersionNumber(bool decimal) const {
  if (!decimal) return static_cast<int>(version);
  const int major = static_cast<int>(version >> 16);
  const int minor = static_cast<int>((version >> 8) & 0xff);
  const int patch = static_cast<int>(version & 0xff);
  // 0x00010203 gives 1 * 10000 + 2 * 100 + 3 = 10203. Results order like the versions only while
  // minor and patch stay below 100.
  return major * 10000 + minor * 100 + patch;
}

// ---------------------------------------------------------------------------------------------
// Editor

void IPlugBase::AttachEditor(IGraphics* graphics) {
  // Also covers attaching the same object twice: resetting a unique_ptr to the pointer it already
  // holds would delete the object.
  if (editor || graphics == nullptr) return;
  for (int i = 0; i < ParameterCount(); ++i)
    graphics->UpdateControlsFromParameter(i, parameters[static_cast<std::size_t>(i)]->Normalized(),
                                          true);
  // Ownership passes only after the controls are filled, so GetEditor returns null until then. The
  // push above uses normalized values with the flag true, while RefreshParameterControls sends
  // plain values with false.
  editor.reset(graphics);
}

void IPlugBase::RefreshParameterControls() {
  if (!editor) return;
  for (int i = 0; i < ParameterCount(); ++i)
    editor->UpdateControlsFromParameter(i, parameters[static_cast<std::size_t>(i)]->Value(), false);
}

double IPlugBase::EditorUserScale() const {
  return editor ? editor->Scale() : 1.0;
}

void IPlugBase::RescaleControls() {
  if (editor) editor->RescaleControls();
}

// ---------------------------------------------------------------------------------------------
// The per-block path

void IPlugBase::ProcessInSlices(int frames, bool passThrough) {
  if (frames <= 0) return;
  const int blockSize = BlockSize();
  // The loop below advances by blockSize, so a size of 0 would never finish.
  if (blockSize <= 0) {
    channels.SilenceHostOutputs(frames);
    return;
  }
  // 1000 frames with a block size of 512 give slices of 512 and 488 at offsets 0 and 512. Each
  // slice is stored before the next one is loaded, because both use the same scratch.
  for (int offset = 0; offset < frames; offset += blockSize) {
    const int slice = std::min(blockSize, frames - offset);
    // BindInputBuffers has loaded the first slice already.
    if (offset > 0) channels.LoadInputSlice(offset, slice);
    if (passThrough)
      PassThroughBuffers(slice);
    else
      ProcessDouble(channels.InputPointers(), channels.OutputPointers(), slice);
    channels.StoreOutputSlice(offset, slice);
  }
}

void IPlugBase::RunProcessing(int frames) {
  // The bypass flag is read once per call, so a change made meanwhile takes effect with the next
  // block. A plug-in that fades the bypass itself keeps getting ProcessDouble.
  ProcessInSlices(frames, HostBypassed() && !FadesHostBypass());
}

void IPlugBase::PassThrough(int frames) {
  ProcessInSlices(frames, true);
}

void IPlugBase::ProcessDouble(double** in, double** out, int frames) {
  if (frames <= 0) return;
  const int shared = std::min(InputCount(), OutputCount());
  for (int c = 0; c < shared; ++c)
    std::copy(in[c], in[c] + frames, out[c]);
  for (int c = shared; c < OutputCount(); ++c)
    std::fill(out[c], out[c] + frames, 0.0);
}

void IPlugBase::SetMaxBlockSize(int frames) {
  channels.SetBlockSize(frames);
}

void IPlugBase::SetLatencySamples(int samples) {
  latency = std::max(samples, 0);
  // SetDelay reallocates the line and drops its history, so this must not overlap a running block.
  if (bypassDelay) bypassDelay->SetDelay(latency);
}

// ---------------------------------------------------------------------------------------------
// Presets

bool IPlugBase::RecallPreset(int index) {
  if (index < 0 || index >= PresetCount()) return false;
  PresetSlot& slot = presets[static_cast<std::size_t>(index)];
  // False here means nothing had to be done, not that loading failed. Slot 0 is current from the
  // start but uninitialised, so its first recall still goes on and captures the current state.
  if (index == currentPreset && slot.initialised) return false;

  bool result = false;
  if (slot.initialised) {
    // A result of 0 also counts as failure, so a LoadState override must return a positive end
    // position.
    result = LoadState(slot.chunk, 0) > 0;
  } else {
    slot.initialised = true;
    slot.name = "User preset";
    result = SaveState(slot.chunk);
  }
  if (result) {
    // The index is set before PresetsChanged runs, so an override sees the new preset; the
    // controls are refreshed last.
    currentPreset = index;
    SettleParameters();
    PresetsChanged();
    RefreshParameterControls();
  }
  return result;
}

void IPlugBase::RenamePreset(int index, std::string_view name) {
  if (index < 0 || index >= PresetCount()) return;
  // The cut counts bytes and may split a multi-byte character. The string copies the text, so the
  // view need not outlive the call.
  presets[static_cast<std::size_t>(index)].name = name.substr(0, PresetSlot::kMaxNameLength);
}

const PresetSlot* IPlugBase::GetPresetSlot(int index) const {
  if (index < 0 || index >= PresetCount()) return nullptr;
  return &presets[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// State

bool IPlugBase::SaveState(StateChunk& chunk) {
  return SaveParameters(chunk);
}

int IPlugBase::LoadState(const StateChunk& chunk, int pos) {
  return LoadParameters(chunk, pos);
}

bool IPlugBase::SaveParameters(StateChunk& chunk) const {
  bool ok = true;
  // A failed append does not stop the loop; the remaining values are still tried. Without
  // parameters nothing is appended and the result is true.
  for (const auto& parameter : parameters)
    if (chunk.Append(parameter->Value()) <= 0) ok = false;
  return ok;
}

int IPlugBase::LoadParameters(const StateChunk& chunk, int pos) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  // With three parameters and two stored doubles, the first two are set, the third becomes 0.0 and
  // the negative pos ends the loop. A negative starting pos changes no value.
  for (std::size_t i = 0; i < parameters.size() && pos >= 0; ++i) {
    double v = 0.0;
    pos = chunk.ReadAt(pos, v);
    if (pos < 0) v = 0.0;
    parameters[i]->SetValue(v);
  }
  // A separate pass, so every ParameterChanged call sees the complete new set. The lock is still
  // held; being recursive, it lets an override take it again on this thread.
  for (int i = 0; i < ParameterCount(); ++i)
    ParameterChanged(i);
  return pos;
}

int IPlugBase::ParameterBlockOffset(const StateChunk& /*chunk*/) const {
  return 0;
}

bool IPlugBase::StateMatches(const std::uint8_t* data, int size, int pos) const {
  if (pos < 0) return false;
  // pos counts doubles, so 2 means byte 16. It is widened before multiplying so that a large index
  // does not overflow int.
  return ParameterBlockMatches(data, size, static_cast<long long>(pos) * sizeof(double));
}

bool IPlugBase::ParameterBlockMatches(const std::uint8_t* data, int size,
                                      long long byteOffset) const {
  if (data == nullptr || byteOffset < 0 || size < 0) return false;
  const long long blockBytes = static_cast<long long>(ParameterCount()) * sizeof(double);
  // Subtracting from size avoids forming a sum that could overflow. Three parameters need 24
  // bytes: in 40 bytes offset 16 just fits and 17 does not. Bytes after the block are ignored.
  if (byteOffset > size || blockBytes > size - byteOffset) return false;
  const std::uint8_t* block = data + byteOffset;
  for (int i = 0; i < ParameterCount(); ++i) {
    double stored = 0.0;
    // byteOffset need not be a multiple of 8, so the value is copied out rather than read through
    // a double pointer.
    std::memcpy(&stored, block + static_cast<std::size_t>(i) * sizeof(double), sizeof stored);
    // Both sides are narrowed: a 0.1 that the host kept as float and widened again equals the
    // current 0.1 only after the same rounding.
    const float current = NarrowToFloat(parameters[static_cast<std::size_t>(i)]->Value());
    // A NaN difference fails the comparison, so a damaged block never matches.
    if (!(std::fabs(static_cast<double>(current) - NarrowToFloat(stored)) < kStateMatchTolerance))
      return false;
  }
  return true;
}
