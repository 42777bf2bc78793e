/*
 * Implements the clap_plugin callbacks and the audio-ports, params, state and latency extensions
 * on top of the instance's IPlugCLAP. The constructor stores the instance's own address in the
 * clap_plugin struct it fills; callbacks get the instance back through CLAPInstance::From, most
 * often by way of Plug. A host calls Init first, then Activate, then StartProcessing, which
 * refuses a plug-in that is not active. Ids that belong to the editor are passed on to
 * CLAPEditorExtension.
 */
#include "bindings/clap/CLAPInstance.h"

#include "IPlug/PluginEntry.h"
#include "bindings/clap/CLAPEditor.h"

#include <cstdio>
#include <cstring>

namespace {

// Null when there is no instance or it holds no plug-in; the callers turn that into their own
// failure value or do nothing.
IPlugCLAP* Plug(const clap_plugin* plugin) {
  CLAPInstance* instance = CLAPInstance::From(plugin);
  return instance ? instance->plug.get() : nullptr;
}

// ---- clap_plugin ----

bool Init(const clap_plugin* plugin) {
  CLAPInstance* instance = CLAPInstance::From(plugin);
  if (!instance || !instance->plug) return false;
  // Setup runs here and not at creation, where the constructor only stores the host, the channel
  // count and the plug-in.
  return instance->plug->Setup(instance->channels, instance->host, PluginInfo().parameters);
}

void Destroy(const clap_plugin* plugin) {
  // `plugin` is a member of the instance deleted here, so the pointer is dangling afterwards.
  delete CLAPInstance::From(plugin);
}

bool Activate(const clap_plugin* plugin, double rate, std::uint32_t minFrames,
              std::uint32_t maxFrames) {
  IPlugCLAP* plug = Plug(plugin);
  if (!plug) return false;
  const PluginDescription& info = PluginInfo();
  // A plug-in without supportsSampleRate skips this test. It comes before Activate, so a refused
  // rate leaves the plug-in's state as it was.
  if (info.supportsSampleRate && !info.supportsSampleRate(rate)) {
    std::fprintf(stderr, "%s: cannot run at a sample rate of %g Hz, too low for its filters\n",
                 info.name, rate);
    return false;
  }
  try {
    return plug->Activate(rate, minFrames, maxFrames);
  } catch (...) {
    // Nothing may leave through the C interface; the host sees a failed activation.
    return false;
  }
}

void Deactivate(const clap_plugin* plugin) {
  if (IPlugCLAP* plug = Plug(plugin)) plug->Deactivate();
}

bool StartProcessing(const clap_plugin* plugin) {
  IPlugCLAP* plug = Plug(plugin);
  if (!plug || !plug->IsActive()) return false;
  // Nothing played before: the first block starts at the values it brings.
  plug->SettleParameters();
  return true;
}

// Nothing to do, as the next StartProcessing settles the parameters.
void StopProcessing(const clap_plugin*) {}

// The core keeps no voices or tails a host could ask to drop, and the engine has no way to clear
// its filter memories without allocating; a reset settles the parameters (an atomic flag the
// next block takes), so playback resumes at the current values rather than gliding to them.
void ResetProcessing(const clap_plugin* plugin) {
  if (IPlugCLAP* plug = Plug(plugin)) plug->SettleParameters();
}

std::int32_t Process(const clap_plugin* plugin, const clap_process* process) {
  IPlugCLAP* plug = Plug(plugin);
  return plug ? plug->Process(process) : CLAP_PROCESS_ERROR;
}

const void* GetExtension(const clap_plugin*, const char* id) {
  return CLAPPluginExtension(id);
}

void OnMainThread(const clap_plugin*) {}

// ---- audio-ports ----

std::uint32_t AudioPortCount(const clap_plugin* plugin, bool) {
  // There is one port in each direction, so the direction argument is not needed.
  return Plug(plugin) ? 1 : 0;
}

bool AudioPortGet(const clap_plugin* plugin, std::uint32_t index, bool isInput,
                  clap_audio_port_info* info) {
  IPlugCLAP* plug = Plug(plugin);
  if (!plug || index != 0 || !info) return false;
  *info = clap_audio_port_info{};
  // Input and output ports are numbered separately in CLAP, so both can have id 0.
  info->id = 0;
  std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Input" : "Output");
  info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
  info->channel_count = static_cast<std::uint32_t>(plug->Channels());
  info->port_type = plug->Channels() == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
  // Input 0 and output 0 may share buffers.
  info->in_place_pair = 0;
  return true;
}

// ---- params ----

std::uint32_t ParamCount(const clap_plugin* plugin) {
  IPlugCLAP* plug = Plug(plugin);
  return plug ? plug->HostParameterCount() : 0;
}

// Addressed by index, from 0 to ParamCount - 1; the value and text calls below go by parameter id
// instead.
bool ParamGetInfo(const clap_plugin* plugin, std::uint32_t index, clap_param_info* info) {
  IPlugCLAP* plug = Plug(plugin);
  return plug && info && plug->ParameterInfo(index, *info);
}

bool ParamGetValue(const clap_plugin* plugin, clap_id id, double* value) {
  IPlugCLAP* plug = Plug(plugin);
  return plug && value && plug->ParameterValue(id, *value);
}

bool ParamValueToText(const clap_plugin* plugin, clap_id id, double value, char* out,
                      std::uint32_t capacity) {
  IPlugCLAP* plug = Plug(plugin);
  try {
    return plug && plug->ValueToText(id, value, out, capacity);
  } catch (...) {
    // An exception becomes a plain failure, so none crosses into the host's C code.
    return false;
  }
}

bool ParamTextToValue(const clap_plugin* plugin, clap_id id, const char* text, double* value) {
  IPlugCLAP* plug = Plug(plugin);
  return plug && value && plug->TextToValue(id, text, *value);
}

// Carries parameter changes in both directions when there is no audio block to bring them.
void ParamFlush(const clap_plugin* plugin, const clap_input_events* in,
                const clap_output_events* out) {
  if (IPlugCLAP* plug = Plug(plugin)) plug->Flush(in, out);
}

// ---- state ----

bool StateSave(const clap_plugin* plugin, const clap_ostream* stream) {
  IPlugCLAP* plug = Plug(plugin);
  try {
    return plug && plug->SaveHostState(stream);
  } catch (...) {
    // A throw while saving counts as a failed save.
    return false;
  }
}

bool StateLoad(const clap_plugin* plugin, const clap_istream* stream) {
  IPlugCLAP* plug = Plug(plugin);
  try {
    return plug && plug->LoadHostState(stream);
  } catch (...) {
    // A throw while loading counts as a failed load, which the host sees as false.
    return false;
  }
}

// ---- latency ----

std::uint32_t LatencyGet(const clap_plugin* plugin) {
  IPlugCLAP* plug = Plug(plugin);
  // The cast to unsigned needs a latency of zero or more.
  return plug ? static_cast<std::uint32_t>(plug->LatencySamples()) : 0;
}

} // namespace

CLAPInstance::CLAPInstance(const clap_plugin_descriptor* descriptor, const clap_host* clapHost,
                           int channelCount, std::unique_ptr<IPlugCLAP> plugObject)
    : host(clapHost), channels(channelCount), plug(std::move(plugObject)) {
  // The entries are positional, in the order of clap_plugin's members. The second, plugin_data, is
  // this object's address, so the instance has to stay where it was allocated.
  plugin = clap_plugin{descriptor,      this,           Init,
                       Destroy,         Activate,       Deactivate,
                       StartProcessing, StopProcessing, ResetProcessing,
                       Process,         GetExtension,   OnMainThread};
}

// The editor goes first: it closes its window on the plug-in's editor.
CLAPInstance::~CLAPInstance() {
  // The explicit reset keeps this order independent of how the members are declared.
  editor.reset();
}

// The tables are static, so the returned pointers stay valid after the call. An id not matched
// here goes on to the editor's lookup, which returns null for one it does not know either.
const void* CLAPPluginExtension(const char* id) {
  static const clap_plugin_audio_ports audioPorts{AudioPortCount, AudioPortGet};
  static const clap_plugin_params params{ParamCount,       ParamGetInfo,     ParamGetValue,
                                         ParamValueToText, ParamTextToValue, ParamFlush};
  static const clap_plugin_state state{StateSave, StateLoad};
  static const clap_plugin_latency latency{LatencyGet};
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &audioPorts;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
  return CLAPEditorExtension(id);
}
