/*
 * Binds the plug-in core to a VST3 host: the host's calls on the component, processor and
 * controller interfaces all land in one object and work on the same parameters. Setup must run
 * first, since it fixes the channel count and the id table through which every id-based call finds
 * its parameter. setupProcessing then only stores the rate and block length, setActive hands them
 * to the core, and process runs each block in pieces cut at the parameter changes it brings. Edits
 * travel the other way, from the editor through the gesture methods to the host's component
 * handler. State streams are first read whole into a StateChunk and only then handed on.
 */
#include "bindings/vst3/IPlugVST3.h"

#include "IPlug/ParameterText.h"
#include "bindings/vst3/IPlugVST3View.h"
#include "graphics/IGraphics.h"
#include "platform/vst3/Vst3Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

using namespace vst3;

namespace {

// A bus's channel buffers in the block's sample size (the two share their place in the bus).
template <typename Sample>
Sample* const* BusBuffers(const AudioBusBuffers& bus) {
  // The branch is chosen at compile time because the two members have different pointer types, so
  // only the matching return may be compiled for each Sample.
  if constexpr (std::is_same_v<Sample, double>)
    return bus.channelBuffers64;
  else
    return bus.channelBuffers32;
}

constexpr const char* kBypassTitle = "Master Bypass";
// Bytes read from a host's stream at a time.
constexpr int32 kStreamPiece = 4096;

// Every byte of `stream` up to `limit`; false when the stream holds more. Hosts' streams differ
// at the end: some answer a read past it with the bytes left and success, others with the bytes
// left and a failure, so the bytes read count either way and a short read ends the state.
bool ReadAll(IBStream* stream, int limit, StateChunk& chunk) {
  // A null stream fails at once. An empty one succeeds with an empty chunk, so refusing too little
  // data is left to the callers.
  if (stream == nullptr) return false;
  std::uint8_t piece[kStreamPiece];
  for (;;) {
    // Cleared on each pass, so a host that fails without setting the count is taken to have
    // delivered nothing.
    int32 read = 0;
    const tresult result = stream->read(piece, kStreamPiece, &read);
    // Checked before the append, so the chunk never grows past `limit`, while a state of exactly
    // `limit` bytes still passes. A count outside the piece would make AppendBytes read beyond the
    // array.
    if (read < 0 || read > kStreamPiece || chunk.Size() + read > limit) return false;
    if (read > 0) chunk.AppendBytes(piece, read);
    // A state of 5000 bytes takes two reads, 4096 and 904, and the short one ends it. One of
    // exactly 4096 bytes needs a second read that brings 0 bytes.
    if (result != kResultOk || read < kStreamPiece) return true;
  }
}

// Hosts may take fewer bytes than offered, so the rest is offered again until nothing is left. A
// size of 0 succeeds without calling the stream.
bool WriteAll(IBStream* stream, const std::uint8_t* data, int size) {
  if (stream == nullptr) return false;
  while (size > 0) {
    int32 written = 0;
    // A successful write of 0 bytes counts as a failure, since retrying it could loop forever. The
    // cast is needed because write takes a non-const pointer, though the data is only meant to be
    // read.
    if (stream->write(const_cast<std::uint8_t*>(data), size, &written) != kResultOk ||
        written <= 0 || written > size)
      return false;
    data += written;
    size -= written;
  }
  return true;
}

double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

// Every count other than 2 gives mono, including the 0 channels an instance has before Setup.
SpeakerArrangement ArrangementFor(int channels) {
  return channels == 2 ? kSpeakerArrangementStereo : kSpeakerArrangementMono;
}

} // namespace

IPlugVST3::IPlugVST3(int parameterCount, const char* channelConfig, int presetCount,
                     const char* effectName, const char* productName, const char* makerName,
                     std::uint32_t version, std::uint32_t uniqueId, std::uint32_t makerId,
                     int latency)
    : IPlugBase(parameterCount, channelConfig, presetCount, effectName, productName, makerName,
                version, uniqueId, makerId, latency, kPluginFormatVST3) {
  PrepareForHost("VST3");
  // Holds until setActive replaces it with the block length the host announced.
  SetMaxBlockSize(kDefaultBlockFrames);
}

IPlugVST3::~IPlugVST3() {
  // terminate already drops the handler and clears the pointer, so this releases it only when the
  // host skipped that call or set a handler afterwards.
  if (handler) handler->release();
}

bool IPlugVST3::Setup(int channelCount, const PluginDescription& info, const Uid& controllerId) {
  // The upper limit of 2 also matches the two-entry pointer arrays in ProcessPiece, so raising it
  // means enlarging those.
  if (channelCount < 1 || channelCount > 2 || channelCount > InputCount() ||
      channelCount > OutputCount())
    return false;
  channels = channelCount;
  controllerClass = controllerId;
  // May be null, which setupProcessing takes as no restriction on the rate.
  supportsRate = info.supportsSampleRate;
  // The channels of the core the class has no bus channel for stay disconnected: they read
  // zeros, and the plug-in sees a mono class as input 1 not connected.
  ConnectInputs(0, channels, true);
  ConnectInputs(channels, InputCount() - channels, false);
  ConnectOutputs(0, channels, true);
  ConnectOutputs(channels, OutputCount() - channels, false);
  // The table is filled with one entry per core parameter, so a valid parameter index is always a
  // valid index here.
  parameterIds.assign(static_cast<std::size_t>(ParameterCount()), 0);
  for (int i = 0; i < ParameterCount(); ++i) {
    const auto index = static_cast<std::size_t>(i);
    const char* hostId = index < info.parameters.size() ? info.parameters[index].hostId : "";
    // strtoul gives 0 for text that does not start with a number, which marks the id as unusable.
    // The host id "7" becomes 7, while an empty one at index 3 falls back to 4. A record claiming
    // the bypass id falls back too, because the id-based calls test for kBypassId before they
    // search the table.
    const unsigned long id = std::strtoul(hostId, nullptr, 10);
    parameterIds[index] =
        id > 0 && id != kBypassId ? static_cast<ParamID>(id) : static_cast<ParamID>(i + 1);
  }
  return true;
}

int IPlugVST3::IndexOfId(ParamID id) const {
  // Ids are the index + 1 in every table made so far; a table of other ids is searched.
  const std::size_t guess = static_cast<std::size_t>(id) - 1;
  // Id 0 wraps round to the largest size_t in the guess, so the bounds test rejects it and the
  // search below finds nothing either. With the usual table, id 5 is found directly at index 4.
  if (guess < parameterIds.size() && parameterIds[guess] == id) return static_cast<int>(guess);
  for (std::size_t i = 0; i < parameterIds.size(); ++i)
    if (parameterIds[i] == id) return static_cast<int>(i);
  return -1;
}

// ---- FUnknown ----

tresult IPlugVST3::queryInterface(const TUID iid, void** object) {
  if (object == nullptr) return kInvalidArgument;
  *object = nullptr;
  // FUnknown and IPluginBase are answered through the IComponent base each time, so the host gets
  // the same pointer for the same object. The casts matter: each interface is a separate base with
  // its own address, and passing plain `this` would hand out the wrong one.
  if (FUnknown::iid.Matches(iid) || IPluginBase::iid.Matches(iid) || IComponent::iid.Matches(iid))
    *object = static_cast<IComponent*>(this);
  else if (IAudioProcessor::iid.Matches(iid))
    *object = static_cast<IAudioProcessor*>(this);
  else if (IEditController::iid.Matches(iid))
    *object = static_cast<IEditController*>(this);
  else
    return kNoInterface;
  // The pointer handed out carries a reference of its own, which the caller must release.
  addRef();
  return kResultOk;
}

uint32 IPlugVST3::addRef() {
  return references.fetch_add(1) + 1;
}

uint32 IPlugVST3::release() {
  // The count starts at 1 for the creator. The result comes from fetch_sub itself, because after
  // this line another thread's release may already have deleted the object and its members must
  // not be read again.
  const uint32 left = references.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

// ---- IPluginBase ----

tresult IPlugVST3::initialize(FUnknown* context) {
  IHostApplication* host = nullptr;
  // The context may be null or lack the host interface. The host then stays unnamed and initialize
  // still succeeds.
  if (context &&
      context->queryInterface(IHostApplication::iid.Text(), reinterpret_cast<void**>(&host)) ==
          kResultOk &&
      host) {
    String128 name{};
    if (host->getName(name) == kResultOk) IdentifyHost(ToUtf8(name).c_str(), 0);
    // queryInterface added a reference for this pointer, so it is given back once the name is
    // read.
    host->release();
  }
  return kResultOk;
}

tresult IPlugVST3::terminate() {
  setComponentHandler(nullptr);
  return kResultOk;
}

// ---- IComponent ----

tresult IPlugVST3::getControllerClassId(TUID classId) {
  if (classId == nullptr) return kInvalidArgument;
  controllerClass.CopyTo(classId);
  return kResultOk;
}

tresult IPlugVST3::setIoMode(int32) {
  return kResultOk;
}

int32 IPlugVST3::getBusCount(int32 type, int32 direction) {
  return type == kAudio && (direction == kInput || direction == kOutput) ? 1 : 0;
}

tresult IPlugVST3::getBusInfo(int32 type, int32 direction, int32 index, BusInfo& bus) {
  if (type != kAudio || index != 0 || (direction != kInput && direction != kOutput))
    return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = kAudio;
  bus.direction = direction;
  bus.channelCount = channels;
  CopyText16(direction == kInput ? "Input" : "Output", bus.name, 128);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
  return kNotImplemented;
}

tresult IPlugVST3::activateBus(int32 type, int32 direction, int32 index, TBool) {
  // The requested state is not recorded: ProcessPiece goes by the buffers each block really
  // brings.
  return type == kAudio && index == 0 && (direction == kInput || direction == kOutput)
             ? kResultOk
             : kInvalidArgument;
}

tresult IPlugVST3::setActive(TBool state) {
  // Deactivation has nothing to undo, as the next activation sets everything up again.
  if (!state) return kResultOk;
  try {
    // The host's length is held within 1 to 16384: 512 is taken as it is, while 50000 becomes
    // 16384 and longer blocks are sliced. Size and rate are set before Reset so that it runs with
    // the new values.
    SetMaxBlockSize(std::clamp(maxBlock, 1, kMaxBlockFrames));
    SetSamplingRate(setupRate);
    Reset();
  } catch (...) {
    // Exceptions are turned into a result here, as in the other calls that may allocate, because
    // none may cross the interface into the host.
    return kOutOfMemory;
  }
  // Hands over a bypass that setParamNormalized stored while no blocks were running, which would
  // otherwise not reach the core.
  SetHostBypass(bypassNormalized.load() >= 0.5);
  SettleParameters();
  return kResultOk;
}

tresult IPlugVST3::GetComponentState(IBStream* stream) {
  try {
    StateChunk chunk;
    // The state is built completely in memory first, so a failed SaveState writes nothing to the
    // host's stream.
    if (!SaveState(chunk)) return kInternalError;
    return WriteAll(stream, chunk.Data(), chunk.Size()) ? kResultOk : kResultFalse;
  } catch (...) {
    return kOutOfMemory;
  }
}

// Shared by the component's and the controller's way of loading. It catches nothing itself, so
// every caller has to wrap it in a try block.
bool IPlugVST3::LoadComponentState(IBStream* stream) {
  StateChunk chunk;
  if (!ReadAll(stream, kMaxStateBytes, chunk)) return false;
  // The host restores the values and reads them back itself: the preset name the state brings
  // is no preset change to report to it.
  struct Restoring {
    // A guard object rather than plain assignments, so the flag is cleared on the early return and
    // on an exception as well. Left set, it would silence AnnouncePresetChange for good.
    bool& flag;
    explicit Restoring(bool& f) : flag(f) { flag = true; }
    ~Restoring() { flag = false; }
  } restoring(restoringState);
  // The plug-in checks the whole state before it changes anything.
  if (LoadState(chunk, 0) <= 0) return false;
  // A restored state is no move a listener follows: its values apply at once.
  SettleParameters();
  // Comes after the load has succeeded, so an open editor shows the restored values.
  RefreshParameterControls();
  return true;
}

tresult IPlugVST3::SetComponentState(IBStream* stream) {
  try {
    if (!LoadComponentState(stream)) return kResultFalse;
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultOk;
}

// ---- IAudioProcessor ----

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                      SpeakerArrangement* outputs, int32 numOuts) {
  if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr) return kResultFalse;
  const SpeakerArrangement own = ArrangementFor(channels);
  // An arrangement that differs is refused without changing anything, and the host can ask
  // getBusArrangement for the one that is accepted.
  return inputs[0] == own && outputs[0] == own ? kResultTrue : kResultFalse;
}

tresult IPlugVST3::getBusArrangement(int32 direction, int32 index,
                                     SpeakerArrangement& arrangement) {
  if (index != 0 || (direction != kInput && direction != kOutput)) return kInvalidArgument;
  arrangement = ArrangementFor(channels);
  return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue
                                                                            : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples() {
  return static_cast<uint32>(LatencySamples());
}

tresult IPlugVST3::setupProcessing(ProcessSetup& setup) {
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
  // Written as a negated comparison so that a NaN rate is refused along with zero and negative
  // ones.
  if (!(setup.sampleRate > 0.0) || (supportsRate && !supportsRate(setup.sampleRate)))
    return kResultFalse;
  // The values are only stored here. They take effect in the core at the next setActive(true), so
  // a host has to call this before activating.
  sampleSize = setup.symbolicSampleSize;
  maxBlock = setup.maxSamplesPerBlock > 0 ? setup.maxSamplesPerBlock : kDefaultBlockFrames;
  setupRate = setup.sampleRate;
  return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool state) {
  // Nothing played before: the first block starts at the values it brings.
  if (state) SettleParameters();
  return kResultOk;
}

// Runs on the audio thread for each change that comes with a block. NaN is dropped first because
// clamping would let it through to the parameter.
void IPlugVST3::ApplyChange(ParamID id, double normalized) {
  if (std::isnan(normalized)) return;
  if (id == kBypassId) {
    SetHostBypass(normalized >= 0.5);
    // Stored as exactly 0 or 1, so the host reads back a clean switch position even if it sent
    // 0.7.
    bypassNormalized.store(normalized >= 0.5 ? 1.0 : 0.0);
    return;
  }
  const int index = IndexOfId(id);
  IPlugParameter* parameter = GetParameter(index);
  if (parameter == nullptr) return;
  // The value is set before ParameterChanged is called, so the core finds the new one when it is
  // told of the change.
  parameter->SetFromNormalized(Clamp01(normalized));
  if (IGraphics* editor = GetEditor())
    editor->UpdateControlsFromParameter(index, parameter->Normalized(), true);
  ParameterChanged(index);
}

// Each queue's cursor stays where it stopped, so successive calls in one block go on from there
// and no point is applied twice. The result is either `frames` or an offset beyond `frame`, which
// guarantees that the loop in process moves forward.
int IPlugVST3::ApplyChangesDueAt(int frame, int frames, int queueCount) {
  int nextChange = frames;
  for (int q = 0; q < queueCount; ++q) {
    QueueCursor& cursor = queues[static_cast<std::size_t>(q)];
    while (cursor.next < cursor.points) {
      int32 offset = 0;
      ParamValue value = 0.0;
      if (cursor.queue->getPoint(cursor.next, offset, value) != kResultOk) {
        // A point that cannot be read is stepped over, since staying on it would never end the
        // loop.
        ++cursor.next;
        continue;
      }
      // Points at or past the block's end take effect after its last frame.
      if (offset > frame && frame < frames) {
        nextChange = std::min(nextChange, static_cast<int>(offset));
        break;
      }
      ApplyChange(cursor.id, value);
      ++cursor.next;
    }
  }
  return nextChange;
}

tresult IPlugVST3::process(ProcessData& data) {
  // Without a successful Setup there are no channels to bind.
  if (channels == 0) return kNotInitialized;
  // A block of 0 frames is valid: hosts use it to deliver parameter changes without audio, and the
  // loop below then applies all of them and stops.
  const int frames = std::max(data.numSamples, 0);
  int queueCount = 0;
  if (IParameterChanges* changes = data.inputParameterChanges) {
    const int count = changes->getParameterCount();
    for (int q = 0; q < count; ++q) {
      IParamValueQueue* queue = changes->getParameterData(q);
      if (queue == nullptr) continue;
      // The cursor table has a fixed size so that the audio thread never allocates.
      if (queueCount == kMaxQueues) {
        // No room to follow this queue through the block: its last point applies now.
        const int points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        if (points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk)
          ApplyChange(queue->getParameterId(), value);
        continue;
      }
      // Negative point counts become 0, so such a queue is passed over.
      queues[static_cast<std::size_t>(queueCount++)] =
          QueueCursor{queue, queue->getParameterId(), std::max(queue->getPointCount(), 0), 0};
    }
  }
  // With 256 frames and one point at offset 100, the first pass processes frames 0 to 99, the
  // second applies the point and processes 100 to 255, and the third applies whatever is left and
  // ends the loop. The exit test sits after the changes for that last pass.
  for (int frame = 0;;) {
    const int next = ApplyChangesDueAt(frame, frames, queueCount);
    if (frame >= frames) break;
    if (data.symbolicSampleSize == kSample64)
      ProcessPiece<double>(data, frame, next - frame);
    else
      ProcessPiece<float>(data, frame, next - frame);
    frame = next;
  }
  return kResultOk;
}

template <typename Sample>
void IPlugVST3::ProcessPiece(const ProcessData& data, int offset, int frames) {
  // Entries stay null where the host gives no bus, too few channels or no buffer, and the offset
  // is only added to real pointers.
  std::array<const Sample*, 2> in{};
  std::array<Sample*, 2> out{};
  const AudioBusBuffers* inBus = data.numInputs > 0 ? data.inputs : nullptr;
  const AudioBusBuffers* outBus = data.numOutputs > 0 ? data.outputs : nullptr;
  Sample* const* inBuffers = inBus ? BusBuffers<Sample>(*inBus) : nullptr;
  Sample* const* outBuffers = outBus ? BusBuffers<Sample>(*outBus) : nullptr;
  for (int c = 0; c < channels; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (inBuffers && c < inBus->numChannels && inBuffers[c]) in[i] = inBuffers[c] + offset;
    if (outBuffers && c < outBus->numChannels && outBuffers[c]) out[i] = outBuffers[c] + offset;
  }
  // Bound anew for each piece, because the start address moves with `offset`. Both sides must be
  // bound before RunProcessing.
  BindInputBuffers(0, channels, in.data(), frames);
  BindOutputBuffers(0, channels, out.data());
  RunProcessing(frames);
}

// ---- IEditController ----

tresult IPlugVST3::setComponentState(IBStream* stream) {
  try {
    // Hosts pass the component's state to the controller as well. Both are this object here, so
    // the same parameters are loaded again.
    return LoadComponentState(stream) ? kResultOk : kResultFalse;
  } catch (...) {
    return kOutOfMemory;
  }
}

tresult IPlugVST3::GetControllerState(IBStream* stream) {
  const double scale = EditorUserScale();
  // The scale is stored as the raw bytes of one double in the machine's byte order, and
  // SetControllerState accepts exactly that size.
  std::uint8_t bytes[sizeof scale];
  std::memcpy(bytes, &scale, sizeof scale);
  return WriteAll(stream, bytes, sizeof bytes) ? kResultOk : kResultFalse;
}

tresult IPlugVST3::SetControllerState(IBStream* stream) {
  try {
    StateChunk chunk;
    double scale = 0.0;
    // All checks come before RestoreEditorScale, so a state of the wrong length or with an
    // infinite or NaN scale leaves the editor as it was.
    if (!ReadAll(stream, kMaxStateBytes, chunk) || chunk.Size() != sizeof scale ||
        chunk.ReadAt(0, scale) < 0 || !std::isfinite(scale))
      return kResultFalse;
    RestoreEditorScale(scale);
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultOk;
}

int32 IPlugVST3::getParameterCount() {
  // The extra entry is the host's bypass, which getParameterInfo describes at the last index,
  // after the core's own parameters.
  return ParameterCount() + 1;
}

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  if (paramIndex < 0 || paramIndex > ParameterCount()) return kInvalidArgument;
  info = ParameterInfo{};
  info.unitId = kRootUnitId;
  if (paramIndex == ParameterCount()) {
    info.id = kBypassId;
    CopyText16(kBypassTitle, info.title, 128);
    CopyText16("Bypass", info.shortTitle, 128);
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass | ParameterInfo::kIsList;
    return kResultOk;
  }
  const IPlugParameter& p = *GetParameter(paramIndex);
  info.id = parameterIds[static_cast<std::size_t>(paramIndex)];
  CopyText16(p.Name(), info.title, 128);
  CopyText16(p.Name(), info.shortTitle, 128);
  // A read-out whose unit changes with the value carries it in its text.
  CopyText16(p.HertzDisplay() ? "" : p.Label(), info.units, 128);
  // The step count is the number of intervals, not of values: a range of 0 to 3 in steps of 1
  // gives 3. It is rounded because the division may land just below the whole number, and the test
  // on Step avoids dividing by 0.
  if (p.Kind() != ParameterKind::Double && p.Step() > 0.0)
    info.stepCount = static_cast<int32>(std::lround((p.MaxValue() - p.MinValue()) / p.Step()));
  info.defaultNormalizedValue = p.ToNormalized(p.DefaultValue());
  info.flags = p.CanAutomate() ? ParameterInfo::kCanAutomate : ParameterInfo::kNoFlags;
  if (p.Kind() == ParameterKind::Bool || p.Kind() == ParameterKind::Enum)
    info.flags |= ParameterInfo::kIsList;
  return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
  if (string == nullptr || std::isnan(valueNormalized)) return kInvalidArgument;
  const double n = Clamp01(valueNormalized);
  if (id == kBypassId) {
    CopyText16(n >= 0.5 ? "on" : "off", string, 128);
    return kResultOk;
  }
  const IPlugParameter* p = GetParameter(IndexOfId(id));
  if (p == nullptr) return kInvalidArgument;
  std::string text = p->FormatValue(n, true, true);
  // getParameterInfo leaves the units empty for these parameters, so the unit is added here and
  // has to match the value being shown, not the current one.
  if (p->HertzDisplay()) text += std::string(" ") + p->UnitLabelFor(p->FromNormalized(n));
  CopyText16(text, string, 128);
  return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
  if (string == nullptr) return kInvalidArgument;
  const std::string text = ToUtf8(string);
  if (id == kBypassId) {
    // The texts it shows, and as the plug-in's own switches read them.
    const bool on = text == "on" || text == "On";
    // Any other text is refused and leaves valueNormalized untouched.
    if (!on && text != "off" && text != "Off") return kResultFalse;
    valueNormalized = on ? 1.0 : 0.0;
    return kResultOk;
  }
  const IPlugParameter* p = GetParameter(IndexOfId(id));
  if (p == nullptr) return kInvalidArgument;
  // Read as the editor's entry box reads it, and clamped into the range as the entry box does.
  double plain = 0.0;
  if (!ParseParameterText(*p, text.c_str(), plain)) return kResultFalse;
  // Clamped in plain units before the conversion, so ToNormalized only sees values within the
  // range: with a maximum of 20000, an entry of 30000 is converted as 20000.
  valueNormalized = Clamp01(p->ToNormalized(std::clamp(plain, p->MinValue(), p->MaxValue())));
  return kResultOk;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  if (id == kBypassId) return valueNormalized >= 0.5 ? 1.0 : 0.0;
  const IPlugParameter* p = GetParameter(IndexOfId(id));
  // An unknown id gives the value back unchanged, as the call has no way to report an error.
  return p ? p->FromNormalized(Clamp01(valueNormalized)) : valueNormalized;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  if (id == kBypassId) return plainValue >= 0.5 ? 1.0 : 0.0;
  const IPlugParameter* p = GetParameter(IndexOfId(id));
  return p ? p->ToNormalized(plainValue) : plainValue;
}

ParamValue IPlugVST3::getParamNormalized(ParamID id) {
  if (id == kBypassId) return bypassNormalized.load();
  const IPlugParameter* p = GetParameter(IndexOfId(id));
  return p ? p->Normalized() : 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
  if (std::isnan(value)) return kInvalidArgument;
  if (id == kBypassId) {
    // Only the value that getParamNormalized reports changes here. The core's bypass follows from
    // ApplyChange or the next activation.
    bypassNormalized.store(value >= 0.5 ? 1.0 : 0.0);
    return kResultOk;
  }
  const int index = IndexOfId(id);
  IPlugParameter* p = GetParameter(index);
  if (p == nullptr) return kInvalidArgument;
  // Compared as plain values, after the parameter has taken the new one, so an input that leads to
  // the same value does not count as a change.
  const double before = p->Value();
  p->SetFromNormalized(Clamp01(value));
  if (IGraphics* editor = GetEditor())
    editor->UpdateControlsFromParameter(index, p->Normalized(), true);
  // A host echoes the values it sends with the blocks; only a real change reaches the engine.
  if (p->Value() != before) ParameterChanged(index);
  return kResultOk;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* newHandler) {
  // Setting the same handler again must not add a reference. Otherwise the new one is held before
  // the old one is let go, and null simply clears it.
  if (newHandler == handler) return kResultOk;
  if (newHandler) newHandler->addRef();
  if (handler) handler->release();
  handler = newHandler;
  return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name) {
  // One view at a time: openView stays set until the view clears it through SetView, and a second
  // request gets null meanwhile.
  if (name == nullptr || std::strcmp(name, kEditorViewType) != 0 || GetEditor() == nullptr ||
      openView != nullptr)
    return nullptr;
  try {
    return new IPlugVST3View(*this);
  } catch (...) {
    return nullptr;
  }
}

// ---- plug-in core to host ----

void IPlugVST3::BeginParameterGesture(int index) {
  // The parameter test also guards the table access: an index outside the core's parameters would
  // otherwise read past parameterIds.
  if (handler && GetParameter(index))
    handler->beginEdit(parameterIds[static_cast<std::size_t>(index)]);
}

void IPlugVST3::SendParameterToHost(int index, double normalized) {
  if (handler && GetParameter(index))
    handler->performEdit(parameterIds[static_cast<std::size_t>(index)], normalized);
}

void IPlugVST3::EndParameterGesture(int index) {
  if (handler && GetParameter(index))
    handler->endEdit(parameterIds[static_cast<std::size_t>(index)]);
}

void IPlugVST3::AnnouncePresetChange() {
  // Without the restoring test, loading a host's state would send every value back to it as a
  // fresh edit.
  if (handler == nullptr || restoringState) return;
  for (int i = 0; i < ParameterCount(); ++i) {
    // Each value gets a complete gesture of its own, because hosts expect performEdit between
    // beginEdit and endEdit. The host's bypass is not part of a preset change and is left out.
    BeginParameterGesture(i);
    SendParameterToHost(i, GetParameter(i)->Normalized());
    EndParameterGesture(i);
  }
  handler->restartComponent(kParamValuesChanged);
}

void IPlugVST3::ReportEditorSize(int width, int height) {
  // With no view open there is no frame to ask, so the size is dropped.
  if (openView) openView->RequestSize(width, height);
}
