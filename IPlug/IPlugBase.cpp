#include "IPlug/IPlugBase.h"

#include "IPlug/BoundedText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kMaxHostNameLength = 255;
constexpr double kStateMatchTolerance = 0.00001;

// Searched in this order; the first text found anywhere in the host's name decides.
struct HostName {
  const char* text;
  HostType type;
};
constexpr HostName kHostNames[] = {
    {"cubase", kHostCubase},
    {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostCakewalk},
    {"samplitude", kHostSamplitude},
    {"fruity", kHostFruity},
    {"live", kHostLive},
    {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVstManLib},
    {"aulab", kHostAULab},
    {"garageband", kHostGarageBand},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"sawstudio", kHostSawStudio},
    {"logic", kHostLogic},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostPreSonus},
    {"vst3plugintesthost", kHostVst3TestHost},
    {"protools", kHostProTools},
    {"ardour", kHostArdour},
    {"standalone", kHostStandalone},
};

// Single precision as a host carries it; values beyond the float range become infinities
// (a plain conversion of such a value is undefined).
float NarrowToFloat(double v) {
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// first .. first + count - 1 clipped to 0 .. size - 1, as a half-open range.
void ClipRange(int first, int count, int size, int& begin, int& end) {
  begin = std::max(first, 0);
  const long long last = static_cast<long long>(first) + std::max(count, 0);
  end = static_cast<int>(std::min<long long>(last, size));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// BypassDelayLine

BypassDelayLine::BypassDelayLine(int inputCount, int outputCount)
    : inputCount(static_cast<std::uint32_t>(std::max(inputCount, 0))),
      outputCount(static_cast<std::uint32_t>(std::max(outputCount, 0))) {}

void BypassDelayLine::SetDelay(int samples) {
  delay = static_cast<std::uint32_t>(std::max(samples, 0));
  buffer.assign(static_cast<std::size_t>(delay) * inputCount, 0.0);
  writePos = 0;
}

void BypassDelayLine::Process(double* const* in, double* const* out, int channels, int frames) {
  if (delay == 0 || frames <= 0) return;
  const auto count = std::min<std::uint32_t>(
      {inputCount, outputCount, static_cast<std::uint32_t>(std::max(channels, 0))});
  const auto length = static_cast<std::uint32_t>(frames);
  const std::uint32_t nextWritePos =
      static_cast<std::uint32_t>((writePos + static_cast<std::uint64_t>(length)) % delay);
  for (std::uint32_t c = 0; c < count; ++c) {
    double* line = buffer.data() + static_cast<std::size_t>(c) * delay;
    if (length >= delay && in[c] != out[c]) {
      // The line holds the last `delay` inputs, oldest at writePos: they come out first, the
      // block's own head follows, and its tail becomes the line.
      for (std::uint32_t k = 0; k < delay; ++k)
        out[c][k] = line[(writePos + k) % delay];
      std::copy(in[c], in[c] + (length - delay), out[c] + delay);
      for (std::uint32_t k = 0; k < delay; ++k)
        line[(nextWritePos + k) % delay] = in[c][length - delay + k];
      continue;
    }
    std::uint32_t pos = writePos;
    for (std::uint32_t s = 0; s < length; ++s) {
      // Read before write, so in and out may be the same buffer.
      const double delayed = line[pos];
      line[pos] = in[c][s];
      out[c][s] = delayed;
      if (++pos == delay) pos = 0;
    }
  }
  writePos = nextWritePos;
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

IPlugBase::IPlugBase(int parameterCount, const char* channelConfig, int presetCount,
                     const char* newEffectName, const char* newProductName,
                     const char* newMakerName, std::uint32_t newVersion, std::uint32_t newUniqueId,
                     std::uint32_t newMakerId, int newLatency, int newPluginFormat)
    : uniqueId(newUniqueId), makerId(newMakerId), version(newVersion),
      pluginFormat(newPluginFormat), latency(std::max(newLatency, 0)) {
  for (int i = 0; i < parameterCount; ++i)
    parameters.push_back(std::make_unique<IPlugParameter>());
  presets.resize(static_cast<std::size_t>(std::max(presetCount, 0)));
  CopyBoundedText(effectName, newEffectName, kMaxNameLength);
  CopyBoundedText(productName, newProductName, kMaxNameLength);
  CopyBoundedText(makerName, newMakerName, kMaxNameLength);
  ParseChannelConfig(channelConfig);
}

IPlugBase::~IPlugBase() {
  // The editor's controls refer to the parameters, so it goes first.
  editor.reset();
}

void IPlugBase::ParseChannelConfig(const char* config) {
  int inputCount = 0;
  int outputCount = 0;
  for (const char* pair = config; pair != nullptr;) {
    int in = 0;
    int out = 0;
    if (std::sscanf(pair, "%d-%d", &in, &out) != 2) in = out = 0;
    inputCount = std::max(inputCount, in);
    outputCount = std::max(outputCount, out);
    pair = std::strchr(pair, ' ');
    if (pair != nullptr) ++pair;
  }

  inputBuffers.assign(static_cast<std::size_t>(inputCount), nullptr);
  outputBuffers.assign(static_cast<std::size_t>(outputCount), nullptr);
  inputs.resize(inputBuffers.size());
  outputs.resize(outputBuffers.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    inputs[i].slot = &inputBuffers[i];
  for (std::size_t i = 0; i < outputs.size(); ++i)
    outputs[i].slot = &outputBuffers[i];
}

void IPlugBase::CreateBypassDelay() {
  if (bypassDelay || inputs.empty()) return;
  bypassDelay = std::make_unique<BypassDelayLine>(InputCount(), OutputCount());
  bypassDelay->SetDelay(latency);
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
  parameter->SetFromNormalized(normalized);
  SendParameterToHost(index, normalized);
  ParameterChanged(index);
}

void IPlugBase::IdentifyHost(const char* hostName, int newHostVersion) {
  hostType = HostTypeFromName(hostName);
  hostVersion = newHostVersion;
}

HostType IPlugBase::HostTypeFromName(const char* name) {
  if (name == nullptr) return kHostUnknown;
  char lower[kMaxHostNameLength + 1];
  std::size_t length = 0;
  for (; length < kMaxHostNameLength && name[length] != '\0'; ++length)
    lower[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length])));
  lower[length] = '\0';

  for (const HostName& host : kHostNames)
    if (std::strstr(lower, host.text) != nullptr) return host.type;
  return kHostUnknown;
}

int IPlugBase::VersionNumber(bool decimal) const {
  if (!decimal) return static_cast<int>(version);
  const int major = static_cast<int>(version >> 16);
  const int minor = static_cast<int>((version >> 8) & 0xff);
  const int patch = static_cast<int>(version & 0xff);
  return major * 10000 + minor * 100 + patch;
}

// ---------------------------------------------------------------------------------------------
// Editor

void IPlugBase::AttachEditor(IGraphics* graphics) {
  if (editor || graphics == nullptr) return;
  for (int i = 0; i < ParameterCount(); ++i)
    graphics->UpdateControlsFromParameter(i, parameters[static_cast<std::size_t>(i)]->Normalized(),
                                          true);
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
// Channels and the per-block path

bool IPlugBase::InputConnected(int index) const {
  return index >= 0 && index < InputCount() && inputs[static_cast<std::size_t>(index)].connected;
}

bool IPlugBase::OutputConnected(int index) const {
  return index >= 0 && index < OutputCount() && outputs[static_cast<std::size_t>(index)].connected;
}

void IPlugBase::ConnectInputs(int first, int count, bool connected) {
  int begin = 0, end = 0;
  ClipRange(first, count, InputCount(), begin, end);
  for (int i = begin; i < end; ++i) {
    InputChannel& channel = inputs[static_cast<std::size_t>(i)];
    // A channel that carried audio must not replay it once disconnected.
    if (channel.connected && !connected)
      std::fill(channel.scratch.begin(), channel.scratch.end(), 0.0);
    channel.connected = connected;
    if (!connected) channel.hostBuffer = nullptr;
    *channel.slot = channel.scratch.data();
  }
}

void IPlugBase::ConnectOutputs(int first, int count, bool connected) {
  int begin = 0, end = 0;
  ClipRange(first, count, OutputCount(), begin, end);
  for (int i = begin; i < end; ++i) {
    OutputChannel& channel = outputs[static_cast<std::size_t>(i)];
    channel.connected = connected;
    if (!connected) channel.hostBuffer = nullptr;
    *channel.slot = channel.scratch.data();
  }
}

void IPlugBase::BindInputBuffers(int first, int count, const float* const* hostBuffers,
                                 int frames) {
  int begin = 0, end = 0;
  ClipRange(first, count, InputCount(), begin, end);
  const float* const* cursor = hostBuffers;
  for (int i = begin; i < end; ++i) {
    InputChannel& channel = inputs[static_cast<std::size_t>(i)];
    channel.hostBuffer = nullptr;
    if (channel.connected && cursor != nullptr) channel.hostBuffer = *cursor++;
  }
  boundInputFrames = std::max(frames, 0);
  LoadInputSlice(0, std::min(boundInputFrames, blockSize));
}

void IPlugBase::BindOutputBuffers(int first, int count, float* const* hostBuffers) {
  int begin = 0, end = 0;
  ClipRange(first, count, OutputCount(), begin, end);
  float* const* cursor = hostBuffers;
  for (int i = begin; i < end; ++i) {
    OutputChannel& channel = outputs[static_cast<std::size_t>(i)];
    channel.hostBuffer = nullptr;
    if (channel.connected && cursor != nullptr) channel.hostBuffer = *cursor++;
  }
}

void IPlugBase::LoadInputSlice(int offset, int frames) {
  if (frames <= 0) return;
  for (InputChannel& channel : inputs) {
    double* scratch = channel.scratch.data();
    // Frames beyond what the host bound read zeros, like a channel without a buffer.
    const int available =
        channel.hostBuffer != nullptr ? std::clamp(boundInputFrames - offset, 0, frames) : 0;
    for (int s = 0; s < available; ++s)
      scratch[s] = channel.hostBuffer[offset + s];
    std::fill(scratch + available, scratch + frames, 0.0);
  }
}

void IPlugBase::StoreOutputSlice(int offset, int frames) {
  for (OutputChannel& channel : outputs) {
    if (!channel.connected || channel.hostBuffer == nullptr) continue;
    const double* scratch = channel.scratch.data();
    float* host = channel.hostBuffer + offset;
    for (int s = 0; s < frames; ++s)
      host[s] = static_cast<float>(scratch[s]);
  }
}

void IPlugBase::ProcessInSlices(int frames, bool passThrough) {
  if (frames <= 0) return;
  if (blockSize <= 0) {
    for (OutputChannel& channel : outputs)
      if (channel.connected && channel.hostBuffer != nullptr)
        std::fill(channel.hostBuffer, channel.hostBuffer + frames, 0.0f);
    return;
  }
  for (int offset = 0; offset < frames; offset += blockSize) {
    const int slice = std::min(blockSize, frames - offset);
    // BindInputBuffers has loaded the first slice already.
    if (offset > 0) LoadInputSlice(offset, slice);
    if (passThrough)
      PassThroughBuffers(slice);
    else
      ProcessDouble(inputBuffers.data(), outputBuffers.data(), slice);
    StoreOutputSlice(offset, slice);
  }
}

void IPlugBase::RunProcessing(int frames) {
  ProcessInSlices(frames, false);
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

void IPlugBase::PassThroughBuffers(int frames) {
  frames = std::min(frames, blockSize);
  if (frames <= 0) return;
  const int fed = DelayInputs(inputBuffers.data(), outputBuffers.data(), frames);
  // Outputs without an input of their own would otherwise keep stale audio.
  for (int c = fed; c < OutputCount(); ++c)
    std::fill(outputBuffers[static_cast<std::size_t>(c)],
              outputBuffers[static_cast<std::size_t>(c)] + frames, 0.0);
}

int IPlugBase::DelayInputs(double* const* in, double* const* delayed, int frames) {
  frames = std::min(frames, blockSize);
  if (frames <= 0) return 0;
  const int shared = std::min(InputCount(), OutputCount());
  if (latency != 0 && bypassDelay) {
    bypassDelay->Process(in, delayed, shared, frames);
    return static_cast<int>(
        std::min<std::uint32_t>({bypassDelay->InputCount(), bypassDelay->OutputCount(),
                                 static_cast<std::uint32_t>(shared)}));
  }
  for (int c = 0; c < shared; ++c)
    if (in[c] != delayed[c]) std::copy(in[c], in[c] + frames, delayed[c]);
  return shared;
}

void IPlugBase::SetMaxBlockSize(int frames) {
  frames = std::max(frames, 0);
  if (frames == blockSize) return;
  for (InputChannel& channel : inputs) {
    channel.scratch.assign(static_cast<std::size_t>(frames), 0.0);
    *channel.slot = channel.scratch.data();
  }
  for (OutputChannel& channel : outputs) {
    channel.scratch.assign(static_cast<std::size_t>(frames), 0.0);
    *channel.slot = channel.scratch.data();
  }
  blockSize = frames;
}

void IPlugBase::SetLatencySamples(int samples) {
  latency = std::max(samples, 0);
  if (bypassDelay) bypassDelay->SetDelay(latency);
}

// ---------------------------------------------------------------------------------------------
// Presets

bool IPlugBase::RecallPreset(int index) {
  if (index < 0 || index >= PresetCount()) return false;
  PresetSlot& slot = presets[static_cast<std::size_t>(index)];
  if (index == currentPreset && slot.initialised) return false;

  bool result = false;
  if (slot.initialised) {
    result = LoadState(slot.chunk, 0) > 0;
  } else {
    slot.initialised = true;
    slot.name = "User preset";
    result = SaveState(slot.chunk);
  }
  if (result) {
    currentPreset = index;
    PresetsChanged();
    RefreshParameterControls();
  }
  return result;
}

void IPlugBase::RenamePreset(int index, std::string_view name) {
  if (index < 0 || index >= PresetCount()) return;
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
  for (const auto& parameter : parameters)
    if (chunk.Append(parameter->Value()) <= 0) ok = false;
  return ok;
}

int IPlugBase::LoadParameters(const StateChunk& chunk, int pos) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  for (std::size_t i = 0; i < parameters.size() && pos >= 0; ++i) {
    double v = 0.0;
    pos = chunk.ReadAt(pos, v);
    if (pos < 0) v = 0.0;
    parameters[i]->SetValue(v);
  }
  for (int i = 0; i < ParameterCount(); ++i)
    ParameterChanged(i);
  return pos;
}

int IPlugBase::ParameterBlockOffset(const StateChunk& /*chunk*/) const {
  return 0;
}

bool IPlugBase::StateMatches(const std::uint8_t* data, int size, int pos) const {
  if (pos < 0) return false;
  return ParameterBlockMatches(data, size, static_cast<long long>(pos) * sizeof(double));
}

bool IPlugBase::ParameterBlockMatches(const std::uint8_t* data, int size,
                                      long long byteOffset) const {
  if (data == nullptr || byteOffset < 0 || size < 0) return false;
  const long long blockBytes = static_cast<long long>(ParameterCount()) * sizeof(double);
  if (byteOffset > size || blockBytes > size - byteOffset) return false;
  const std::uint8_t* block = data + byteOffset;
  for (int i = 0; i < ParameterCount(); ++i) {
    double stored = 0.0;
    std::memcpy(&stored, block + static_cast<std::size_t>(i) * sizeof(double), sizeof stored);
    const float current = NarrowToFloat(parameters[static_cast<std::size_t>(i)]->Value());
    // A NaN difference fails the comparison, so a damaged block never matches.
    if (!(std::fabs(static_cast<double>(current) - NarrowToFloat(stored)) < kStateMatchTolerance))
      return false;
  }
  return true;
}
