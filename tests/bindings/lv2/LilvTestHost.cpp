/*
 * Runs LV2 plug-ins in-process through lilv, so that tests can set controls, render audio and save
 * or restore state. The host is built first: it loads the plug-in world and prepares the feature
 * list that instances receive. An instance then binds its control ports to its own floats and
 * activates the plug-in, while audio buffers are bound afresh on each run. URIs become numbers in
 * one table held by the host, which the plug-in's callbacks and the state code share. An instance
 * keeps a reference to its host and a plug-in pointer from the host's world, so the host must
 * outlive it.
 */
#include "LilvTestHost.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>

namespace korvel::test {

LilvTestHost::LilvTestHost(const char* lv2Path) {
  // Must come before the load, because lilv takes its search path from this variable. It replaces
  // any existing value for the whole process.
  setenv("LV2_PATH", lv2Path, 1);
  world = lilv_world_new();
  lilv_world_load_all(world);
  // The value pointer refers to the member, so it stays valid as long as the host. Mapping here
  // also hands out the first numbers: the block length key gets 1 and the Int type gets 2. The
  // entry with key 0 and a null value ends the list.
  options = {
      {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__maxBlockLength), sizeof maxBlockLength,
       Map(LV2_ATOM__Int), &maxBlockLength},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  featureStorage = {{LV2_URID__map, &map},
                    {LV2_URID__unmap, &unmap},
                    {LV2_LOG__log, &log},
                    {LV2_OPTIONS__options, options.data()},
                    {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
  // These pointers aim into featureStorage, which must not grow or be reassigned from here on.
  for (const LV2_Feature& f : featureStorage)
    fullFeatures.push_back(&f);
  fullFeatures.push_back(nullptr);
}

LilvTestHost::~LilvTestHost() {
  lilv_world_free(world);
}

const LilvPlugin* LilvTestHost::Plugin(const char* uri) const {
  LilvNode* node = NewUri(uri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
  // The node was needed just for the lookup; the plug-in belongs to the world and is not freed by
  // callers.
  lilv_node_free(node);
  return plugin;
}

// Numbers start at 1 because LV2 reserves 0 for "no URID". A repeated URI gets its earlier number
// back, and a new one gets the list's size after appending, so the third distinct URI becomes 3
// and sits at index 2.
LV2_URID LilvTestHost::Map(const char* uri) {
  const auto found = urids.find(uri);
  if (found != urids.end()) return found->second;
  uris.emplace_back(uri);
  const auto urid = static_cast<LV2_URID>(uris.size());
  urids.emplace(uri, urid);
  return urid;
}

const char* LilvTestHost::Unmap(LV2_URID urid) const {
  return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

LV2_URID LilvTestHost::MapUri(LV2_URID_Map_Handle handle, const char* uri) {
  return static_cast<LilvTestHost*>(handle)->Map(uri);
}

const char* LilvTestHost::UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
  return static_cast<LilvTestHost*>(handle)->Unmap(urid);
}

int LilvTestHost::LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = LogVprintf(handle, type, format, args);
  va_end(args);
  return result;
}

int LilvTestHost::LogVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format,
                             va_list args) {
  auto* self = static_cast<LilvTestHost*>(handle);
  char text[1024];
  // Text beyond 1023 characters is cut off in the stored message, while the returned count is that
  // of the full text.
  const int result = std::vsnprintf(text, sizeof text, format, args);
  const char* kind = self->Unmap(type);
  self->logMessages.push_back(std::string(kind ? kind : "?") + " " + text);
  return result;
}

const LV2_Feature* const* LilvTestHost::Features(HostFeatures features) {
  return features == HostFeatures::Full ? fullFeatures.data() : noFeatures;
}

std::unique_ptr<LilvTestInstance> LilvTestInstance::Create(LilvTestHost& host, const char* uri,
                                                           double rate, HostFeatures features) {
  const LilvPlugin* plugin = host.Plugin(uri);
  EXPECT_NE(plugin, nullptr) << uri << " is not listed";
  if (!plugin) return nullptr;
  LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, host.Features(features));
  EXPECT_NE(instance, nullptr) << uri << " does not instantiate at " << rate;
  if (!instance) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<LilvTestInstance>(new LilvTestInstance(host, plugin, instance));
}

LilvTestInstance::LilvTestInstance(LilvTestHost& host, const LilvPlugin* plugin,
                                   LilvInstance* instance)
    : host(host), plugin(plugin), instance(instance) {
  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  // Sized once for all ports, audio ones included, so a port index is also an index here. The
  // plug-in keeps pointers into this vector, so it must never be resized afterwards.
  controls.assign(ports, 0.0f);
  std::vector<float> defaults(ports, 0.0f);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  LilvNode* audio = host.NewUri(LILV_URI_AUDIO_PORT);
  LilvNode* control = host.NewUri(LILV_URI_CONTROL_PORT);
  LilvNode* input = host.NewUri(LILV_URI_INPUT_PORT);
  for (std::uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    const bool isInput = lilv_port_is_a(plugin, port, input);
    if (lilv_port_is_a(plugin, port, audio)) {
      (isInput ? audioIn : audioOut).push_back(i);
    } else if (lilv_port_is_a(plugin, port, control)) {
      controlPorts[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = i;
      // Inputs start at the plug-in's declared default; outputs start at zero until the plug-in
      // writes them.
      controls[i] = isInput ? defaults[i] : 0.0f;
      lilv_instance_connect_port(instance, i, &controls[i]);
    }
  }
  lilv_node_free(audio);
  lilv_node_free(control);
  lilv_node_free(input);
  lilv_instance_activate(instance);
}

LilvTestInstance::~LilvTestInstance() {
  // Pairs with the activation in the constructor and must precede the free.
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
}

const float* LilvTestInstance::ControlValue(const char* symbol) const {
  const auto found = controlPorts.find(symbol);
  return found == controlPorts.end() ? nullptr : &controls[found->second];
}

void LilvTestInstance::Set(const char* symbol, float value) {
  const float* port = ControlValue(symbol);
  // On an unknown symbol this records a failure and returns, so the write below never sees null.
  ASSERT_NE(port, nullptr) << "no control port " << symbol;
  *const_cast<float*>(port) = value;
}

float LilvTestInstance::Get(const char* symbol) const {
  const float* port = ControlValue(symbol);
  EXPECT_NE(port, nullptr) << "no control port " << symbol;
  return port ? *port : 0.0f;
}

void LilvTestInstance::Run(const float* const* inputs, float* const* outputs,
                           std::uint32_t frames) {
  // Pairs the c-th audio input with the c-th audio output, so the plug-in needs at least as many
  // outputs as inputs.
  for (std::size_t c = 0; c < audioIn.size(); ++c) {
    lilv_instance_connect_port(instance, audioIn[c], const_cast<float*>(inputs[c]));
    lilv_instance_connect_port(instance, audioOut[c], outputs[c]);
  }
  lilv_instance_run(instance, frames);
}

// The first channel sets the frame count, so the others must be at least as long. `blocks` needs
// at least one positive entry, or the loop would make no progress. For example, 10 frames with
// blocks {4, 0} run as 4, 0, 4, 0, 2.
Audio LilvTestInstance::Render(const Audio& input, const std::vector<int>& blocks, bool inPlace) {
  const std::size_t channels = audioIn.size();
  const std::size_t frames = input.at(0).size();
  Audio output = inPlace ? input : Audio(channels, std::vector<float>(frames));
  std::vector<const float*> in(channels);
  std::vector<float*> out(channels);
  std::size_t next = 0;
  for (std::size_t start = 0; start < frames; next = (next + 1) % blocks.size()) {
    // Negative lengths become 0 before the cast, which would otherwise turn them into huge values;
    // the last block shrinks to the frames left.
    const std::size_t block =
        std::min(frames - start, static_cast<std::size_t>(std::max(blocks[next], 0)));
    for (std::size_t c = 0; c < channels; ++c) {
      // In place, `output` began as a copy of the input, so both pointers are equal and the
      // caller's data stays untouched.
      in[c] = inPlace ? output[c].data() + start : input[c].data() + start;
      out[c] = output[c].data() + start;
    }
    Run(in.data(), out.data(), static_cast<std::uint32_t>(block));
    start += block;
  }
  return output;
}

const void* LilvTestInstance::PortValue(const char* symbol, void* self, std::uint32_t* size,
                                        std::uint32_t* type) {
  auto* me = static_cast<LilvTestInstance*>(self);
  *size = sizeof(float);
  *type = me->host.Map(LV2_ATOM__Float);
  return me->ControlValue(symbol);
}

void LilvTestInstance::SetPortValue(const char* symbol, void* self, const void* value,
                                    std::uint32_t size, std::uint32_t type) {
  auto* me = static_cast<LilvTestInstance*>(self);
  // The type numbers match those from PortValue because the same host table maps both. Doubles are
  // narrowed to float, and a value of another type or size is ignored without a failure.
  if (size == sizeof(float) && type == me->host.Map(LV2_ATOM__Float))
    me->Set(symbol, *static_cast<const float*>(value));
  else if (size == sizeof(double) && type == me->host.Map(LV2_ATOM__Double))
    me->Set(symbol, static_cast<float>(*static_cast<const double*>(value)));
}

LilvState* LilvTestInstance::SaveState() {
  return lilv_state_new_from_instance(plugin, instance, host.UridMap(), nullptr, nullptr, nullptr,
                                      nullptr, PortValue, this,
                                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
}

void LilvTestInstance::RestoreState(const LilvState* state) {
  lilv_state_restore(state, instance, SetPortValue, this, 0, nullptr);
}

} // namespace korvel::test
