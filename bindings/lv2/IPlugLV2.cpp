#include "bindings/lv2/IPlugLV2.h"

#include "IPlug/PluginEntry.h"
#include "graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <memory>

namespace {

constexpr const char* kPresetNameKey = "#presetName";
constexpr const char* kEditorScaleKey = "#editorScale";
// Hosts pass frame counts as uint32; the core counts in int.
constexpr std::uint32_t kMaxRunSlice = 1u << 30;

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
  if (!features) return nullptr;
  for (const LV2_Feature* const* f = features; *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

// The host's bounded maximum block length, or 0 when it gives none (or no urid:map to read it).
int MaxBlockLength(const LV2_Feature* const* features, LV2_URID_Map* map) {
  const auto* options =
      static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
  if (!options || !map) return 0;
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
    if (o->context == LV2_OPTIONS_INSTANCE && o->key == maxKey && o->type == intType &&
        o->size == sizeof(std::int32_t) && o->value)
      return *static_cast<const std::int32_t*>(o->value);
  }
  return 0;
}

// A control port holds a float; the parameter a host user types or a Turtle default names is a
// short decimal (4.1 arrives as 4.0999999). The port value is read as the decimal with the fewest
// places that the float stands for, as a double, so the parameter gets the value meant, the same
// double another host's value would give. Allocation-free: a power of ten up to 10^15 and the
// quotient are exact or correctly rounded.
double ShortestDecimal(float port) {
  const double value = port;
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return value;
  double scale = 1.0;
  for (int places = 0; places <= 15; ++places, scale *= 10.0) {
    const double decimal = std::round(value * scale) / scale;
    if (static_cast<float>(decimal) == port) return decimal;
  }
  return value;
}

// A non-Double parameter (a switch) takes whole steps, as from a host's normalized value.
double ParameterValueFor(const IPlugParameter& parameter, float port) {
  double value = ShortestDecimal(port);
  if (parameter.Kind() != ParameterKind::Double && parameter.Step() > 0.0)
    value = std::floor(value / parameter.Step() + 0.5) * parameter.Step();
  return value;
}

} // namespace

IPlugLV2::IPlugLV2(int parameterCount, const char* channelConfig, int presetCount,
                   const char* effectName, const char* productName, const char* makerName,
                   std::uint32_t version, std::uint32_t uniqueId, std::uint32_t makerId,
                   int latency)
    : IPlugBase(parameterCount, channelConfig, presetCount, effectName, productName, makerName,
                version, uniqueId, makerId, latency, kPluginFormatLV2) {
  PrepareForHost("LV2");
  SetMaxBlockSize(kDefaultBlockFrames);
  controls.assign(static_cast<std::size_t>(ParameterCount()), nullptr);
  appliedControls.assign(controls.size(), 0.0f);
}

IPlugLV2::~IPlugLV2() = default;

bool IPlugLV2::Setup(int channels, double rate, const LV2_Feature* const* features) {
  if (channels < 1 || channels > static_cast<int>(audioIn.size()) || channels > InputCount() ||
      channels > OutputCount())
    return false;
  layout = {channels, ParameterCount()};
  // The channels the host has no ports for stay disconnected: they read zeros, and the plug-in
  // sees a mono host as input 1 not connected.
  ConnectInputs(0, channels, true);
  ConnectInputs(channels, InputCount() - channels, false);
  ConnectOutputs(0, channels, true);
  ConnectOutputs(channels, OutputCount() - channels, false);

  map = static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(features, LV2_URID__map)));
  const int maxBlock = MaxBlockLength(features, map);
  if (maxBlock > 0) SetMaxBlockSize(std::min(maxBlock, kMaxBlockFrames));

  SetSamplingRate(rate);
  Reset();
  return true;
}

void IPlugLV2::ConnectPort(std::uint32_t port, void* data) {
  if (port >= static_cast<std::uint32_t>(layout.PortCount())) return;
  const int p = static_cast<int>(port);
  if (p < layout.FirstOutput())
    audioIn[static_cast<std::size_t>(p)] = static_cast<const float*>(data);
  else if (p < layout.FirstParameter())
    audioOut[static_cast<std::size_t>(p - layout.FirstOutput())] = static_cast<float*>(data);
  else if (p < layout.EnabledPort())
    controls[static_cast<std::size_t>(p - layout.FirstParameter())] =
        static_cast<const float*>(data);
  else if (p == layout.EnabledPort())
    enabled = static_cast<const float*>(data);
  else
    latencyOut = static_cast<float*>(data);
}

void IPlugLV2::Activate() {
  applyAllControls = true;
}

void IPlugLV2::ApplyControlPorts() {
  IGraphics* editor = GetEditor();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (!controls[i]) continue;
    const float port = *controls[i];
    if (std::isnan(port)) continue;
    if (!applyAllControls && port == appliedControls[i]) continue;
    appliedControls[i] = port;
    const int index = static_cast<int>(i);
    IPlugParameter* parameter = GetParameter(index);
    parameter->SetValue(ParameterValueFor(*parameter, port));
    if (editor) editor->UpdateControlsFromParameter(index, parameter->Normalized(), true);
    ParameterChanged(index);
  }
  applyAllControls = false;
}

void IPlugLV2::Run(std::uint32_t frames) {
  if (layout.channels == 0) return;
  // The first run after instantiation or activation, and the first after a restored state (whose
  // port values the host has set by now), start at the values the ports hold.
  const bool settle = applyAllControls || settleAtNextRun.exchange(false);
  ApplyControlPorts();
  // Anything but a positive value (NaN included) leaves the plug-in enabled.
  SetHostBypass(enabled && *enabled <= 0.0f);
  if (settle) SettleParameters();
  if (latencyOut) *latencyOut = static_cast<float>(LatencySamples());
  for (std::uint32_t offset = 0; offset < frames; offset += kMaxRunSlice)
    Process(offset, static_cast<int>(std::min(frames - offset, kMaxRunSlice)));
}

void IPlugLV2::Process(std::uint32_t offset, int frames) {
  std::array<const float*, 2> in{};
  std::array<float*, 2> out{};
  for (int c = 0; c < layout.channels; ++c) {
    const auto i = static_cast<std::size_t>(c);
    in[i] = audioIn[i] ? audioIn[i] + offset : nullptr;
    out[i] = audioOut[i] ? audioOut[i] + offset : nullptr;
  }
  BindInputBuffers(0, layout.channels, in.data(), frames);
  BindOutputBuffers(0, layout.channels, out.data());
  RunProcessing(frames);
}

void IPlugLV2::SetUiLink(IPlugLV2UiLink* link) {
  uiThread.store(std::this_thread::get_id());
  uiLink.store(link);
}

IPlugLV2UiLink* IPlugLV2::UiLink() const {
  return std::this_thread::get_id() == uiThread.load() ? uiLink.load() : nullptr;
}

void IPlugLV2::BeginParameterGesture(int index) {
  if (IPlugLV2UiLink* link = UiLink()) link->ParameterGesture(index, true);
}

void IPlugLV2::SendParameterToHost(int index, double normalized) {
  if (IPlugLV2UiLink* link = UiLink()) link->ParameterValue(index, normalized);
}

void IPlugLV2::EndParameterGesture(int index) {
  if (IPlugLV2UiLink* link = UiLink()) link->ParameterGesture(index, false);
}

void IPlugLV2::AnnouncePresetChange() {
  if (IPlugLV2UiLink* link = UiLink()) link->PresetChanged();
}

void IPlugLV2::ReportEditorSize(int width, int height) {
  if (IPlugLV2UiLink* link = UiLink()) link->EditorSize(width, height);
}

std::uint32_t IPlugLV2::Map(const std::string& uri) const {
  return map ? map->map(map->handle, uri.c_str()) : 0;
}

LV2_State_Status IPlugLV2::SaveHostState(LV2_State_Store_Function store, LV2_State_Handle handle) {
  if (!map || !store) return LV2_STATE_ERR_NO_FEATURE;
  const std::string name = CurrentPresetName();
  const double scale = EditorUserScale();
  const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  LV2_State_Status status = store(handle, Map(stateKeyBase + kPresetNameKey), name.c_str(),
                                  name.size() + 1, Map(LV2_ATOM__String), flags);
  if (status != LV2_STATE_SUCCESS) return status;
  return store(handle, Map(stateKeyBase + kEditorScaleKey), &scale, sizeof scale,
               Map(LV2_ATOM__Double), flags);
}

LV2_State_Status IPlugLV2::RestoreHostState(LV2_State_Retrieve_Function retrieve,
                                            LV2_State_Handle handle) {
  if (!map || !retrieve) return LV2_STATE_ERR_NO_FEATURE;
  std::size_t size = 0;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;

  // Everything is checked before anything changes: a damaged state leaves the instance as it was.
  const void* nameValue =
      retrieve(handle, Map(stateKeyBase + kPresetNameKey), &size, &type, &flags);
  std::string name;
  if (nameValue) {
    const char* text = static_cast<const char*>(nameValue);
    // An atom:String is its bytes and one terminating zero, and holds no other zero.
    // A name is at most as long as the core's preset names: a longer one would be saved again
    // whole with every session and stall the editor that shows it.
    if (type != Map(LV2_ATOM__String) || size == 0 || text[size - 1] != '\0' ||
        std::memchr(text, '\0', size - 1) != nullptr || size - 1 > PresetSlot::kMaxNameLength)
      return LV2_STATE_ERR_BAD_TYPE;
    name.assign(text, size - 1);
  }
  const void* scaleValue =
      retrieve(handle, Map(stateKeyBase + kEditorScaleKey), &size, &type, &flags);
  double scale = 0.0;
  if (scaleValue) {
    if (type != Map(LV2_ATOM__Double) || size != sizeof scale) return LV2_STATE_ERR_BAD_TYPE;
    std::memcpy(&scale, scaleValue, sizeof scale);
    if (!std::isfinite(scale)) return LV2_STATE_ERR_BAD_TYPE;
  }

  if (nameValue) RestorePresetName(name);
  if (scaleValue) RestoreEditorScale(scale);
  settleAtNextRun.store(true);
  return LV2_STATE_SUCCESS;
}

// ---- the descriptor ----

namespace {

struct Variant {
  int channels;
  std::string uri;
};

const std::array<Variant, 2>& Variants() {
  static const std::array<Variant, 2> variants{Variant{2, PluginInfo().lv2.uri},
                                               Variant{1, LV2MonoUri(PluginInfo().lv2.uri)}};
  return variants;
}

IPlugLV2* Plug(LV2_Handle instance) {
  return static_cast<IPlugLV2*>(instance);
}

int ChannelsOf(const LV2_Descriptor* descriptor) {
  for (const Variant& v : Variants())
    if (descriptor && descriptor->URI && v.uri == descriptor->URI) return v.channels;
  return 0;
}

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features) {
  const int channels = ChannelsOf(descriptor);
  if (channels == 0) return nullptr;
  LV2_Log_Logger logger{};
  lv2_log_logger_init(
      &logger, static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(features, LV2_URID__map))),
      static_cast<LV2_Log_Log*>(const_cast<void*>(FindFeature(features, LV2_LOG__log))));
  const PluginDescription& info = PluginInfo();
  if (info.supportsSampleRate != nullptr && !info.supportsSampleRate(rate)) {
    lv2_log_error(&logger, "%s: cannot run at a sample rate of %g Hz, too low for its filters\n",
                  descriptor->URI, rate);
    return nullptr;
  }
  try {
    std::unique_ptr<IPlugBase> made(MakePlugin());
    // The plug-in is compiled on this binding, so the cast fails only for a mislinked module.
    auto* plug = dynamic_cast<IPlugLV2*>(made.get());
    if (plug) {
      plug->SetStateKeyBase(info.lv2.uri);
      if (plug->Setup(channels, rate, features)) return made.release();
    }
  } catch (...) {
    // Nothing may leave through the C entry point; the host sees a failed instantiation.
  }
  lv2_log_error(&logger, "%s: the plug-in could not be created\n", descriptor->URI);
  return nullptr;
}

void ConnectPort(LV2_Handle instance, std::uint32_t port, void* data) {
  Plug(instance)->ConnectPort(port, data);
}

void Activate(LV2_Handle instance) {
  Plug(instance)->Activate();
}

void Run(LV2_Handle instance, std::uint32_t frames) {
  Plug(instance)->Run(frames);
}

void Cleanup(LV2_Handle instance) {
  delete Plug(instance);
}

LV2_State_Status Save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                      std::uint32_t, const LV2_Feature* const*) {
  return Plug(instance)->SaveHostState(store, handle);
}

LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, std::uint32_t, const LV2_Feature* const*) {
  return Plug(instance)->RestoreHostState(retrieve, handle);
}

const void* ExtensionData(const char* uri) {
  static const LV2_State_Interface state{Save, Restore};
  if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
  return nullptr;
}

const std::array<LV2_Descriptor, 2>& Descriptors() {
  static const std::array<LV2_Descriptor, 2> descriptors{
      LV2_Descriptor{Variants()[0].uri.c_str(), Instantiate, ConnectPort, Activate, Run, nullptr,
                     Cleanup, ExtensionData},
      LV2_Descriptor{Variants()[1].uri.c_str(), Instantiate, ConnectPort, Activate, Run, nullptr,
                     Cleanup, ExtensionData}};
  return descriptors;
}

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
  const auto& descriptors = Descriptors();
  return index < descriptors.size() ? &descriptors[index] : nullptr;
}
