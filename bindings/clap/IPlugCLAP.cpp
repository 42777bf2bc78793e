/*
 * Carries parameter values, audio and state between a CLAP host and the plug-in core. Setup fixes
 * the channel count and looks up the host's extensions; Activate then sizes the core and lets
 * Process run. Host events reach the parameters through ApplyEvent and SetFromHost, whether they
 * arrive by Process or Flush. Editor changes go the other way: the gesture and value methods queue
 * them in toHost, and the next Process or Flush drains them into the host's output events.
 */
#include "bindings/clap/IPlugCLAP.h"

#include "IPlug/ParameterText.h"
#include "graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The core counts frames in int.
constexpr std::uint32_t kMaxSlice = 1u << 30;
// A state of this framework is its version, a preset name of at most 255 bytes, the editor
// scale and a double per parameter: a stream far longer is not one.
constexpr std::int64_t kMaxStateBytes = 1 << 20;

// Null text becomes an empty string, and text that is too long is cut but still terminated:
// "4.1kHz" into 4 bytes gives "4.1".
void CopyText(char* out, std::size_t capacity, const char* text) {
  if (capacity == 0) return;
  std::snprintf(out, capacity, "%s", text ? text : "");
}

} // namespace

IPlugCLAP::IPlugCLAP(int parameterCount, const char* channelConfig, int presetCount,
                     const char* effectName, const char* productName, const char* makerName,
                     std::uint32_t version, std::uint32_t uniqueId, std::uint32_t makerId,
                     int latency)
    : IPlugBase(parameterCount, channelConfig, presetCount, effectName, productName, makerName,
                version, uniqueId, makerId, latency, kPluginFormatCLAP) {
  PrepareForHost("CLAP");
}

IPlugCLAP::~IPlugCLAP() = default;

bool IPlugCLAP::Setup(int count, const clap_host* clapHost,
                      std::span<const ParameterRecord> parameterRecords) {
  // Checked before any member is stored, so a refused count leaves the object as it was. The upper
  // limit of 2 also matches the fixed arrays in BindSlice.
  if (count < 1 || count > 2 || count > InputCount() || count > OutputCount()) return false;
  channels = count;
  host = clapHost;
  records = parameterRecords;
  // CLAP lets a plug-in query host extensions only from its init on, so Setup must not run
  // earlier. A non-null hostParams or hostState implies a non-null host, which is why later calls
  // pass host on unchecked.
  if (host && host->get_extension) {
    hostParams = static_cast<const clap_host_params*>(host->get_extension(host, CLAP_EXT_PARAMS));
    hostState = static_cast<const clap_host_state*>(host->get_extension(host, CLAP_EXT_STATE));
  }
  if (host && host->name) IdentifyHost(host->name, VersionNumber(false));
  // A mono host's plug-in sees input 1 not connected and processes one channel.
  ConnectInputs(0, channels, true);
  // With one channel on a core of two inputs this is ConnectInputs(1, 1, false); with two channels
  // the count is 0.
  ConnectInputs(channels, InputCount() - channels, false);
  ConnectOutputs(0, channels, true);
  ConnectOutputs(channels, OutputCount() - channels, false);
  return true;
}

bool IPlugCLAP::Activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
  (void)minFrames;
  if (!std::isfinite(rate) || rate <= 0.0 || maxFrames == 0) return false;
  // A host maximum of 65536 frames gives a block size of 16384; a maximum of 512 is taken as it
  // is.
  const int block = static_cast<int>(std::min<std::uint32_t>(maxFrames, kMaxBlockFrames));
  SetMaxBlockSize(block);
  SetSamplingRate(rate);
  Reset();
  SettleParameters();
  // Stored last: Process returns an error while this is false, so it cannot run on a core that is
  // still being set up.
  active.store(true);
  return true;
}

// Splits the block at event frames. With 512 frames and events at 0, 100, 100 and 300, the event
// at 0 is applied first, then frames 0 to 99 run, both events at 100 are applied, frames 100 to
// 299 run, and the last event precedes frames 300 to 511. This relies on the list being sorted by
// time, as CLAP requires. A block of 0 frames runs no audio but still applies its events and
// drains the queue.
std::int32_t IPlugCLAP::Process(const clap_process* process) {
  if (!process || !active.load(std::memory_order_relaxed) || process->audio_inputs_count < 1 ||
      process->audio_outputs_count < 1 || !process->audio_inputs || !process->audio_outputs)
    return CLAP_PROCESS_ERROR;
  const clap_audio_buffer& in = process->audio_inputs[0];
  const clap_audio_buffer& out = process->audio_outputs[0];
  const auto needed = static_cast<std::uint32_t>(channels);
  if (in.channel_count < needed || out.channel_count < needed) return CLAP_PROCESS_ERROR;
  bool wide = false;
  // Input and output must share a sample width, because BindSlice takes one sample type for both.
  // When both widths are offered, 32-bit is used.
  if (in.data32 && out.data32)
    wide = false;
  else if (in.data64 && out.data64)
    wide = true;
  else
    return CLAP_PROCESS_ERROR;

  // Each piece between two event frames is processed with the values of the events before it.
  const clap_input_events* events = process->in_events;
  const std::uint32_t count = events && events->size && events->get ? events->size(events) : 0;
  const std::uint32_t frames = process->frames_count;
  std::uint32_t next = 0;
  std::uint32_t position = 0;
  while (position < frames) {
    for (; next < count; ++next) {
      const clap_event_header* event = events->get(events, next);
      // A null event does not stop the loop; ApplyEvent ignores it. After the loop the next event
      // lies past position, so each piece has at least one frame and the outer loop advances.
      if (event && event->time > position) break;
      ApplyEvent(event);
    }
    std::uint32_t end = frames;
    if (next < count)
      if (const clap_event_header* event = events->get(events, next))
        end = std::min(event->time, frames);
    ProcessRange(*process, position, end - position, wide);
    position = end;
  }
  // Events at or past the block's end still count, for the next block.
  for (; next < count; ++next)
    ApplyEvent(events->get(events, next));
  // A bit left set here would tell the host that the channel holds one constant value, and it
  // could skip the samples written.
  process->audio_outputs[0].constant_mask = 0;
  toHost.Drain(process->out_events);
  return CLAP_PROCESS_CONTINUE;
}

void IPlugCLAP::ProcessRange(const clap_process& process, std::uint32_t offset,
                             std::uint32_t frames, bool wide) {
  const clap_audio_buffer& in = process.audio_inputs[0];
  const clap_audio_buffer& out = process.audio_outputs[0];
  for (std::uint32_t done = 0; done < frames; done += kMaxSlice) {
    // Keeps the count within the int that RunProcessing takes; an ordinary block passes through in
    // a single slice.
    const std::uint32_t slice = std::min(frames - done, kMaxSlice);
    const std::uint32_t at = offset + done;
    // 64-bit buffers are bound as they are: the samples reach the double processing and come
    // back without passing through floats.
    if (wide)
      BindSlice(in.data64, out.data64, at, slice);
    else
      BindSlice(in.data32, out.data32, at, slice);
    RunProcessing(static_cast<int>(slice));
  }
}

template <typename Sample>
void IPlugCLAP::BindSlice(Sample* const* in, Sample* const* out, std::uint32_t at,
                          std::uint32_t frames) {
  std::array<const Sample*, 2> inputs{};
  std::array<Sample*, 2> outputs{};
  for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
    // A null channel pointer stays null instead of being moved by the offset, so the core receives
    // a null and not a bogus address.
    inputs[c] = in[c] ? in[c] + at : nullptr;
    outputs[c] = out[c] ? out[c] + at : nullptr;
  }
  BindInputBuffers(0, channels, inputs.data(), static_cast<int>(frames));
  BindOutputBuffers(0, channels, outputs.data());
}

// Applies the events in list order and ignores their times, as there is no audio to place them in.
// Either list may be null.
void IPlugCLAP::Flush(const clap_input_events* in, const clap_output_events* out) {
  const std::uint32_t count = in && in->size && in->get ? in->size(in) : 0;
  for (std::uint32_t i = 0; i < count; ++i)
    ApplyEvent(in->get(in, i));
  toHost.Drain(out);
}

void IPlugCLAP::ApplyEvent(const clap_event_header* event) {
  // The size check comes before the cast: a shorter event would be read past its end.
  if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID ||
      event->type != CLAP_EVENT_PARAM_VALUE || event->size < sizeof(clap_event_param_value))
    return;
  const auto* value = reinterpret_cast<const clap_event_param_value*>(event);
  SetFromHost(value->param_id, value->value);
}

// With 10 parameters, ids 1 to 10 give 0 to 9, while 0 and the bypass id 11 give -1. Callers that
// accept the bypass therefore test for it first. The gesture methods pass index + 1 through here
// to check an index.
int IPlugCLAP::IndexOf(clap_id id) const {
  if (id == 0 || id > static_cast<clap_id>(ParameterCount())) return -1;
  return static_cast<int>(id - 1);
}

// Changes the core and the open editor without queueing anything in toHost, so a host's own value
// is not echoed back to it.
void IPlugCLAP::SetFromHost(clap_id id, double value) {
  if (std::isnan(value)) return;
  if (id == HostBypassId()) {
    SetHostBypass(value >= 0.5);
    return;
  }
  const int index = IndexOf(id);
  if (index < 0) return;
  IPlugParameter* parameter = GetParameter(index);
  // A stepped parameter takes whole steps.
  if (parameter->Kind() != ParameterKind::Double && parameter->Step() > 0.0)
    value = std::floor(value / parameter->Step() + 0.5) * parameter->Step();
  // Already on a whole step if the parameter is stepped: with a step of 1, 1.4 becomes floor(1.9)
  // = 1 and 1.5 becomes 2.
  parameter->SetValue(value);
  if (IGraphics* editor = GetEditor())
    editor->UpdateControlsFromParameter(index, parameter->Normalized(), true);
  ParameterChanged(index);
}

bool IPlugCLAP::ParameterInfo(std::uint32_t index, clap_param_info& info) const {
  // Cleared first, so fields not set below, such as the cookie, are zero, and a refused index
  // leaves no old data behind.
  info = clap_param_info{};
  if (index >= HostParameterCount()) return false;
  // The bypass comes after the last parameter: with 10 parameters, index 10 is the bypass, with id
  // 11.
  if (index == static_cast<std::uint32_t>(ParameterCount())) {
    info.id = HostBypassId();
    info.flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_AUTOMATABLE;
    CopyText(info.name, sizeof info.name, "Master Bypass");
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = 0.0;
    return true;
  }
  const int i = static_cast<int>(index);
  const IPlugParameter* parameter = GetParameter(i);
  info.id = static_cast<clap_id>(i + 1);
  info.flags = CLAP_PARAM_IS_AUTOMATABLE;
  if (parameter->Kind() != ParameterKind::Double) info.flags |= CLAP_PARAM_IS_STEPPED;
  if (parameter->Kind() == ParameterKind::Enum) info.flags |= CLAP_PARAM_IS_ENUM;
  CopyText(info.name, sizeof info.name, parameter->Name());
  // Matched by the record's own index, so the records may be in any order; a parameter without one
  // gets an empty module path.
  const auto record = std::find_if(records.begin(), records.end(),
                                   [i](const ParameterRecord& r) { return r.index == i; });
  CopyText(info.module, sizeof info.module, record != records.end() ? record->group : "");
  info.min_value = parameter->MinValue();
  info.max_value = parameter->MaxValue();
  info.default_value = parameter->DefaultValue();
  return true;
}

bool IPlugCLAP::ParameterValue(clap_id id, double& value) const {
  if (id == HostBypassId()) {
    value = HostBypassed() ? 1.0 : 0.0;
    return true;
  }
  const int index = IndexOf(id);
  if (index < 0) return false;
  value = GetParameter(index)->Value();
  return true;
}

// Text longer than the host's buffer is cut and still counts as success.
bool IPlugCLAP::ValueToText(clap_id id, double value, char* out, std::uint32_t capacity) const {
  if (!out || capacity == 0 || std::isnan(value)) return false;
  if (id == HostBypassId()) {
    CopyText(out, capacity, value >= 0.5 ? "on" : "off");
    return true;
  }
  const int index = IndexOf(id);
  if (index < 0) return false;
  const IPlugParameter* parameter = GetParameter(index);
  const std::string text =
      parameter->FormatValue(value, false, true) + parameter->UnitLabelFor(value);
  CopyText(out, capacity, text.c_str());
  return true;
}

bool IPlugCLAP::TextToValue(clap_id id, const char* text, double& value) const {
  if (!text) return false;
  if (id == HostBypassId()) {
    // Takes exactly the two words ValueToText writes for the bypass, in lower case. The second
    // letter then tells them apart.
    if (std::strcmp(text, "on") == 0 || std::strcmp(text, "off") == 0) {
      value = text[1] == 'n' ? 1.0 : 0.0;
      return true;
    }
    return false;
  }
  const int index = IndexOf(id);
  if (index < 0) return false;
  const IPlugParameter* parameter = GetParameter(index);
  // Read as the editor's entry box reads it, and clamped into the range as the entry box does.
  double plain = 0.0;
  if (!ParseParameterText(*parameter, text, plain)) return false;
  value = std::clamp(plain, parameter->MinValue(), parameter->MaxValue());
  return true;
}

// Writes until the whole chunk is taken: if the host accepts 60 of 100 bytes, the next call offers
// the remaining 40.
bool IPlugCLAP::SaveHostState(const clap_ostream* stream) {
  if (!stream || !stream->write) return false;
  StateChunk state;
  if (!SaveState(state)) return false;
  const std::uint8_t* bytes = state.Data();
  std::int64_t left = state.Size();
  // A stream may take fewer bytes than offered; one that takes none, or fails, ends the save.
  while (left > 0) {
    const std::int64_t written = stream->write(stream, bytes, static_cast<std::uint64_t>(left));
    // A count above what was offered would move the pointer past the chunk and make left negative.
    if (written <= 0 || written > left) return false;
    bytes += written;
    left -= written;
  }
  return true;
}

// Collects the whole stream before LoadState sees any of it, so a read error or an oversized
// stream leaves the plug-in untouched.
bool IPlugCLAP::LoadHostState(const clap_istream* stream) {
  if (!stream || !stream->read) return false;
  StateChunk state;
  std::array<std::uint8_t, 4096> buffer{};
  for (;;) {
    const std::int64_t read = stream->read(stream, buffer.data(), buffer.size());
    if (read == 0) break;
    // A count larger than the buffer would make AppendBytes read beyond it.
    if (read < 0 || read > static_cast<std::int64_t>(buffer.size())) return false;
    // A stream longer than any state holds no state of ours.
    if (state.Size() + read > kMaxStateBytes) return false;
    state.AppendBytes(buffer.data(), static_cast<int>(read));
  }
  if (state.Size() == 0 || LoadState(state, 0) <= 0) return false;
  // A restored state is no move a listener follows: its values apply at once.
  SettleParameters();
  RefreshParameterControls();
  // The restored values are not queued as events; this has the host read them again through
  // ParameterValue.
  if (hostParams && hostParams->rescan) hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
  return true;
}

void IPlugCLAP::QueueForHost(const CLAPOutputQueue::Entry& entry) {
  // A host that takes no events for thousands of changes misses the ones that do not fit.
  if (!toHost.Push(entry)) return;
  // A host that is not processing needs this request to know it should call Flush; otherwise the
  // entry could wait in the queue.
  if (hostParams && hostParams->request_flush) hostParams->request_flush(host);
}

void IPlugCLAP::BeginParameterGesture(int index) {
  if (IndexOf(static_cast<clap_id>(index + 1)) < 0) return;
  QueueForHost({CLAP_EVENT_PARAM_GESTURE_BEGIN, static_cast<clap_id>(index + 1), 0.0});
}

// The editor's value is normalized but CLAP events carry plain units, so it is converted before
// queueing.
void IPlugCLAP::SendParameterToHost(int index, double normalized) {
  const IPlugParameter* parameter = GetParameter(index);
  if (!parameter || std::isnan(normalized)) return;
  double plain = parameter->FromNormalized(std::clamp(normalized, 0.0, 1.0));
  if (parameter->Kind() != ParameterKind::Double && parameter->Step() > 0.0)
    plain = std::floor(plain / parameter->Step() + 0.5) * parameter->Step();
  // Rounding to a step can leave the range: with a maximum of 2.5 and a step of 1, 2.5 rounds to 3
  // and is brought back to 2.5.
  plain = std::clamp(plain, parameter->MinValue(), parameter->MaxValue());
  QueueForHost({CLAP_EVENT_PARAM_VALUE, static_cast<clap_id>(index + 1), plain});
}

void IPlugCLAP::EndParameterGesture(int index) {
  if (IndexOf(static_cast<clap_id>(index + 1)) < 0) return;
  QueueForHost({CLAP_EVENT_PARAM_GESTURE_END, static_cast<clap_id>(index + 1), 0.0});
}

// Queues one value per parameter without gestures around them; the bypass is left out, as the loop
// ends at the last parameter's id.
void IPlugCLAP::AnnouncePresetChange() {
  for (int i = 0; i < ParameterCount(); ++i)
    QueueForHost({CLAP_EVENT_PARAM_VALUE, static_cast<clap_id>(i + 1), GetParameter(i)->Value()});
  if (hostState && hostState->mark_dirty) hostState->mark_dirty(host);
}

// Without a linked editor window the size is dropped.
void IPlugCLAP::ReportEditorSize(int width, int height) {
  if (editorLink) editorLink->EditorSize(width, height);
}
