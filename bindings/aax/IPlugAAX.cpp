/*
 * Joins the plug-in core to the host's parameter, render, chunk and transport calls. EffectInit
 * builds the host parameters; until then ParameterIdFor gives empty text, and gestures and values
 * meant for the host are dropped. Editor changes write the record and go out through
 * SendParameterToHost, while host changes arrive in UpdateParameterNormalizedValue, which updates
 * the host's copy, the record and the controls. Saving and restoring pass through a StateChunk,
 * and a restore also sends its values to the host. RenderBlock publishes the transport pointer
 * that the position and tempo queries read.
 */
#include "bindings/aax/IPlugAAX.h"

#include "bindings/aax/AAX_CIPlugDisplayDelegate.h"
#include "bindings/aax/AAX_CIPlugTaperDelegate.h"
#include "graphics/IGraphics.h"
#include "platform/aax/AAX_CDisplayDelegates.h"
#include "platform/aax/AAX_CHostServices.h"
#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_CTaperDelegates.h"
#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IMIDINode.h"
#include "platform/aax/AAX_ITransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr int kMaxBlockFrames = 1024;
constexpr std::size_t kMaxIdLength = 31;
constexpr int kNumberSteps = 128;

} // namespace

IPlugAAX::IPlugAAX(int parameterCount, const char* channelConfig, int presetCount,
                   const char* effectName, const char* productName, const char* makerName,
                   std::uint32_t version, std::uint32_t uniqueId, std::uint32_t makerId,
                   int latency)
    : IPlugBase(parameterCount, channelConfig, presetCount, effectName, productName, makerName,
                version, uniqueId, makerId, latency, kPluginFormatAAX) {
  PrepareForHost("ProTools");
  SetMaxBlockSize(kMaxBlockFrames);
}

IPlugAAX::~IPlugAAX() {
  parameterIds.clear();
}

// The returned text belongs to parameterIds. Adding another identifier can move the strings, so
// the pointer must not be kept across AddHostParameter.
const char* IPlugAAX::ParameterIdFor(int index) const {
  if (index < 0 || index >= static_cast<int>(parameterIds.size())) return "";
  return parameterIds[static_cast<std::size_t>(index)].c_str();
}

// "12" gives 11 and "1" gives 0, the reverse of the index + 1 used in AddHostParameter. "0" gives
// -1, as do empty text and anything with a sign, space or letter.
int IPlugAAX::IndexFromId(AAX_CParamID id) {
  if (!id || !*id) return -1;
  long long number = 0;
  for (const char* c = id; *c; ++c) {
    if (*c < '0' || *c > '9') return -1;
    number = number * 10 + (*c - '0');
    // Testing after each digit keeps the wider number from overflowing however long the text is:
    // "2147483648" is refused at its last digit.
    if (number > std::numeric_limits<int>::max()) return -1;
  }
  return static_cast<int>(number) - 1;
}

AAX_Result IPlugAAX::EffectInit() {
  // A host that initialises an instance again gets the same parameters, not a second set.
  if (!bypassParameter) {
    AAX_CString bypassId;
    GetMasterBypassParameter(&bypassId);
    auto* bypass = new AAX_CParameter<bool>(bypassId.Get(), "Master Bypass", false,
                                            AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    // Kept with its concrete type so that RenderBlock can read the bypass without a lookup by
    // identifier. It also marks the parameters as built for a repeated EffectInit.
    bypassParameter = bypass;
    parameterManager.AddParameter(bypass);
    for (int i = 0; i < ParameterCount(); ++i)
      AddHostParameter(i);
  }

  // The rate stays 0 when there is no controller or the query fails, and the core then keeps the
  // rate it already has. Reset comes afterwards so that it runs with the new rate.
  float rate = 0.0f;
  if (Controller() && Controller()->GetSampleRate(&rate) == AAX_SUCCESS && rate > 0.0f)
    SetSamplingRate(rate);
  Reset();
  return AAX_SUCCESS;
}

// Must be called once for each index in ascending order: the identifier is appended, and
// ParameterIdFor finds it by position. Index 0 is stored first as "1".
void IPlugAAX::AddHostParameter(int index) {
  std::string id = std::to_string(index + 1);
  id.resize(std::min(id.size(), kMaxIdLength));
  parameterIds.push_back(id);

  const IPlugParameter& p = *GetParameter(index);
  AAX_IParameter* host = nullptr;
  switch (p.Kind()) {
  case ParameterKind::Bool:
  case ParameterKind::Enum: {
    // Each text is tied to its own value, not to its place in the list, so the values need not
    // start at 0 or follow one another.
    AAX_CStringDisplayDelegate<std::int32_t> texts;
    for (int t = 0; t < p.DisplayTextCount(); ++t) {
      int value = 0;
      const char* text = p.DisplayTextAt(t, &value);
      texts.AddText(value, text);
    }
    host = new AAX_CParameter<std::int32_t>(
        id.c_str(), p.Name(), static_cast<std::int32_t>(p.DefaultValue()),
        AAX_CStateTaperDelegate<std::int32_t>(static_cast<std::int32_t>(p.MinValue()),
                                              static_cast<std::int32_t>(p.MaxValue())),
        texts, p.CanAutomate());
    // One step for each display text, so a switch with two texts has two steps.
    host->SetNumberOfSteps(p.DisplayTextCount());
    host->SetType(AAX_eParameterType_Discrete);
    break;
  }
  case ParameterKind::Int:
    host = new AAX_CParameter<std::int32_t>(
        id.c_str(), p.Name(), static_cast<std::int32_t>(p.DefaultValue()),
        AAX_CLinearTaperDelegate<std::int32_t>(static_cast<std::int32_t>(p.MinValue()),
                                               static_cast<std::int32_t>(p.MaxValue())),
        AAX_CIPlugDisplayDelegate<std::int32_t>(p), p.CanAutomate());
    // The step count is fixed and does not follow the range. An Int from 0 to 10 also reports 128
    // steps.
    host->SetNumberOfSteps(kNumberSteps);
    host->SetType(AAX_eParameterType_Continuous);
    break;
  case ParameterKind::Double:
    host =
        new AAX_CParameter<double>(id.c_str(), p.Name(), p.DefaultValue(),
                                   AAX_CIPlugTaperDelegate(p.MinValue(), p.MaxValue(), p.Shape()),
                                   AAX_CIPlugDisplayDelegate<double>(p), p.CanAutomate());
    host->SetNumberOfSteps(kNumberSteps);
    host->SetType(AAX_eParameterType_Continuous);
    break;
  case ParameterKind::None:
    break;
  }
  parameterManager.AddParameter(host);
}

// The host's copy is updated first, then the record, then the controls, so ParameterChanged finds
// all of them at the new value. The value 1.2 is stored and drawn as 1.0.
AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID id, double normalized,
                                                    AAX_EUpdateSource) {
  AAX_IParameter* host = parameterManager.GetParameterByID(id);
  if (!host) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The record and the host's copy would clamp on their own, but the editor's controls take the
  // value as it comes: out of range it turns a knob past its end, NaN would poison the drawing.
  if (std::isnan(normalized)) return AAX_ERROR_INVALID_ARGUMENT;
  normalized = std::clamp(normalized, 0.0, 1.0);
  host->UpdateNormalizedValue(normalized);

  // The master bypass has no record and its identifier gives index -1. It relies on GetParameter
  // returning null there, so only the host's copy changes and the identifier is still marked
  // dirty.
  const int index = IndexFromId(id);
  if (IPlugParameter* p = GetParameter(index)) {
    p->SetFromNormalized(normalized);
    if (IGraphics* editor = GetEditor())
      editor->UpdateControlsFromParameter(index, normalized, true);
    ParameterChanged(index);
  }
  const AAX_Result result = packetDispatcher.SetDirty(id, true);
  changeCount.fetch_add(1, std::memory_order_relaxed);
  return result;
}

// An index without a host identifier reaches nobody; in particular it never falls through to the
// master bypass, whose identifier is the empty text.
void IPlugAAX::BeginParameterGesture(int index) {
  if (const char* id = ParameterIdFor(index); *id) TouchParameter(id);
}

void IPlugAAX::SendParameterToHost(int index, double normalized) {
  if (const char* id = ParameterIdFor(index); *id) SetParameterNormalizedValue(id, normalized);
}

void IPlugAAX::EndParameterGesture(int index) {
  if (const char* id = ParameterIdFor(index); *id) ReleaseParameter(id);
}

// The record is written before the host is told, so the plug-in has the new value without waiting
// for the host's answer. The lock covers both steps, which keeps the record and the value sent in
// step with other holders of the lock.
void IPlugAAX::SetParameterFromUi(int index, double normalized) {
  std::lock_guard guard(GetLock());
  IPlugParameter* p = GetParameter(index);
  if (!p) return;
  p->SetFromNormalized(normalized);
  SendParameterToHost(index, normalized);
}

void IPlugAAX::SetLatencySamples(int samples) {
  if (Controller()) Controller()->SetSignalLatency(samples);
  IPlugBase::SetLatencySamples(samples);
}

// Without an open window there is no view to resize. The container is null once the bridge has
// detached it, so a late report ends here.
void IPlugAAX::ReportEditorSize(int width, int height) {
  IGraphics* editor = GetEditor();
  if (!editor || !editor->IsWindowOpen()) return;
  if (IHostViewContainer* container = editor->GetViewContainer())
    container->SetViewSize(width, height);
}

void IPlugAAX::RenderBlock(AAX_SIPlugRenderInfo* info) {
  if (!info) return;
  bool bypass = false;
  if (bypassParameter) bypassParameter->GetValueAsBool(&bypass);

  // These stay 0 when no controller is connected.
  std::int32_t inputFormat = 0;
  std::int32_t outputFormat = 0;
  if (AAX_IController* controller = Controller()) {
    controller->GetInputStemFormat(&inputFormat);
    controller->GetOutputStemFormat(&outputFormat);
  }
  // The smaller of the host's and the plug-in's channel counts is connected. With a mono input
  // stem and two plug-in inputs, hostInputs is 1: channel 0 is connected and channel 1 is marked
  // unconnected below.
  const int hostInputs = std::min(AAX_STEM_FORMAT_CHANNEL_COUNT(inputFormat), InputCount());
  const int hostOutputs = std::min(AAX_STEM_FORMAT_CHANNEL_COUNT(outputFormat), OutputCount());

  // Stored before the check for an empty block, so the queries follow the latest call even when it
  // renders nothing. A call without a transport node stores null, and the queries then report
  // zeros instead of using an old pointer.
  transport.store(info->transportNode ? info->transportNode->GetTransport() : nullptr,
                  std::memory_order_relaxed);
  const int frames = info->bufferLength ? *info->bufferLength : 0;
  if (frames <= 0) return;

  ConnectInputs(0, hostInputs, true);
  ConnectInputs(hostInputs, InputCount() - hostInputs, false);
  BindInputBuffers(0, InputCount(), info->inputs, frames);
  ConnectOutputs(0, hostOutputs, true);
  ConnectOutputs(hostOutputs, OutputCount() - hostOutputs, false);
  BindOutputBuffers(0, OutputCount(), info->outputs);

  SetHostBypass(bypass);
  RunProcessing(frames);
}

// The whole state travels as a single chunk, index 0, named by the plug-in's unique identifier.
AAX_Result IPlugAAX::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  if (index != 0) {
    *id = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *id = UniqueId();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) {
  if (!size) return AAX_ERROR_NULL_OBJECT;
  if (id != UniqueId()) {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  // The size is found by saving the complete state and measuring it. Exceptions stop here and
  // become an error code, as in the other chunk calls.
  try {
    StateChunk state;
    if (SaveState(state)) *size = static_cast<std::uint32_t>(state.Size());
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (id != UniqueId()) return AAX_ERROR_INVALID_CHUNK_ID;
  try {
    StateChunk state;
    if (!SaveState(state)) return AAX_ERROR_INVALID_CHUNK_ID;
    const auto size = static_cast<std::uint32_t>(state.Size());
    // The host sized the record from GetChunkSize; a state that has grown since (a longer
    // preset name) must not be written past its end.
    if (size > chunk->fSize) return AAX_ERROR_INVALID_CHUNK_ID;
    if (size > 0) std::memcpy(chunk->fData, state.Data(), size);
    // On entry fSize is the capacity of the record; on success it becomes the number of bytes
    // written.
    chunk->fSize = size;
    chunk->fChunkID = id;
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (id != UniqueId()) return AAX_ERROR_INVALID_CHUNK_ID;
  try {
    StateChunk state;
    // The length comes from the host's record, so it is capped at kMaxSize before it is narrowed
    // to int.
    state.AppendBytes(chunk->fData,
                      static_cast<int>(std::min<std::uint32_t>(
                          chunk->fSize, static_cast<std::uint32_t>(StateChunk::kMaxSize))));
    // A state the plug-in cannot read has changed nothing; the host hears of the refusal.
    if (LoadState(state, 0) <= 0) return AAX_ERROR_INVALID_ARGUMENT;
    // A restored state is heard at once, not approached from the values before it.
    SettleParameters();
    // The host still holds the values from before the restore, so each parameter is sent again,
    // read from the record after loading. Before EffectInit there are no identifiers and nothing
    // goes out.
    for (int i = 0; i < ParameterCount(); ++i)
      SendParameterToHost(i, GetParameter(i)->Normalized());
    RefreshParameterControls();
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  changeCount.fetch_add(1, std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) {
  if (!chunk || !isEqual) return AAX_ERROR_NULL_OBJECT;
  if (chunk->fChunkID != UniqueId()) {
    *isEqual = true;
    return AAX_SUCCESS;
  }
  *isEqual = false;
  try {
    StateChunk state;
    state.AppendBytes(chunk->fData,
                      static_cast<int>(std::min<std::uint32_t>(
                          chunk->fSize, static_cast<std::uint32_t>(StateChunk::kMaxSize))));
    // Only the bytes from the parameter block onwards are compared, so a difference in front of it
    // does not count. A negative offset means the block was not found and leaves the answer at
    // false.
    const int offset = ParameterBlockOffset(state);
    if (offset >= 0 && offset <= state.Size())
      *isEqual = StateMatches(state.Data() + offset, state.Size() - offset, 0);
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

int IPlugAAX::SamplePosition() {
  std::int64_t sample = 0;
  if (const AAX_ITransport* t = transport.load(std::memory_order_relaxed))
    t->GetCurrentNativeSampleLocation(&sample);
  return static_cast<int>(sample);
}

double IPlugAAX::Tempo() {
  double tempo = 0.0;
  if (const AAX_ITransport* t = transport.load(std::memory_order_relaxed))
    t->GetCurrentTempo(&tempo);
  return tempo;
}

void IPlugAAX::TimeSignature(int& numerator, int& denominator) {
  std::int32_t num = 0;
  std::int32_t den = 0;
  if (const AAX_ITransport* t = transport.load(std::memory_order_relaxed))
    t->GetCurrentMeter(&num, &den);
  numerator = num;
  denominator = den;
}

// Starting from a default TimeInfo clears what the caller passed in, so nothing from an earlier
// block survives when there is no transport.
void IPlugAAX::GetTimeInfo(TimeInfo& info) {
  info = TimeInfo{};
  const AAX_ITransport* t = transport.load(std::memory_order_relaxed);
  if (!t) return;
  t->GetCurrentTempo(&info.tempo);
  t->IsTransportPlaying(&info.playing);
  std::int32_t num = 0;
  std::int32_t den = 0;
  t->GetCurrentMeter(&num, &den);
  info.numerator = num;
  info.denominator = den;
  std::int64_t ticks = 0;
  t->GetCurrentTickPosition(&ticks);
  // Ticks become quarter notes, and the cast before the division keeps the fraction: one and a
  // half times kTicksPerQuarterNote gives 1.5. The loop points below use the same unit, while
  // samplePosition stays in samples.
  info.beatPosition = static_cast<double>(ticks) / AAX_ITransport::kTicksPerQuarterNote;
  std::int64_t sample = 0;
  t->GetCurrentNativeSampleLocation(&sample);
  info.samplePosition = static_cast<double>(sample);
  std::int64_t loopStart = 0;
  std::int64_t loopEnd = 0;
  t->GetCurrentLoopPosition(&info.looping, &loopStart, &loopEnd);
  info.loopStart = static_cast<double>(loopStart) / AAX_ITransport::kTicksPerQuarterNote;
  info.loopEnd = static_cast<double>(loopEnd) / AAX_ITransport::kTicksPerQuarterNote;
}
