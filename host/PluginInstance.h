#pragma once

#include "host/HostAutomation.h"
#include "host/HostController.h"
#include "host/HostTransport.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class HostComponentDescriptor;
class PluginModule;

// One plug-in instance as a host runs it in an insert: created through the description's
// creation procedure, initialised with the host's controller and automation system, its render
// record laid out from the component's field declarations, and every parameter's current value
// sent to it once after initialisation.
class PluginInstance {
public:
  struct Parameter {
    std::string id;
    AAX_SParameterInfo info;
  };

  // Null with a one-line reason in `error` when the module has no component for `channels`
  // inputs or the instance cannot be created or initialised.
  static std::unique_ptr<PluginInstance> Create(const PluginModule& module, int channels,
                                                double sampleRate, std::string& error);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  AAX_IEffectParameters& Effect() { return *effect; }
  HostAutomation& Automation() { return automation; }
  const HostController& Controller() const { return controller; }
  int InputChannels() const { return inputs; }
  int OutputChannels() const { return outputs; }

  // Every host parameter, master bypass included, in the instance's order.
  const std::vector<Parameter>& Parameters() const { return parameters; }
  // By name (case-insensitive) or by identifier; null when there is none.
  const Parameter* FindParameter(std::string_view nameOrId) const;
  // The master bypass parameter; null when the plug-in has none.
  const Parameter* MasterBypass() const;
  // The identifiers' names, comma-separated, for error messages.
  std::string ParameterNames() const;

  // `text` in the parameter's own units ("on"/"off" for switches) as a normalized value; false
  // with a reason when it is not a value of the parameter.
  bool ParseValue(const Parameter& parameter, std::string_view text, double& normalized,
                  std::string& error) const;
  // The same reading in the parameter's own units: "on" is 1, "off" 0, and a number must lie in
  // the parameter's range (a whole number for a discrete parameter).
  bool ParseReal(const Parameter& parameter, std::string_view text, double& real,
                 std::string& error) const;
  // True for a parameter that takes whole values only (switches and other steps).
  static bool IsDiscrete(const Parameter& parameter) {
    return parameter.info.type == AAX_eParameterType_Discrete;
  }
  // The host sets a value (as automation would) and delivers what the plug-in posted back.
  // [host thread]
  AAX_Result SetNormalized(const Parameter& parameter, double normalized);
  double Normalized(const Parameter& parameter) const;
  // A value in the parameter's own units, mapped by the plug-in; false when it refuses.
  bool NormalizedFromReal(const Parameter& parameter, double real, double& normalized) const;
  // The plug-in's text for the current value, and its unit.
  std::string ValueText(const Parameter& parameter) const;
  std::string ValueTextFor(const Parameter& parameter, double normalized) const;

  // Echoes the values the plug-in posted to the automation system.
  // [ui thread]
  void DeliverPending() { automation.DeliverPending(*effect); }

  // One render call: inputs and outputs hold one buffer per channel of the insert.
  // [audio thread]
  void Render(const float* const* inputBuffers, float* const* outputBuffers, int frames);

  // The plug-in's chunk, as GetChunk returns it.
  // [host thread]
  AAX_Result GetState(std::vector<unsigned char>& bytes);
  // Hands a chunk to SetChunk, then delivers the values the plug-in sent. A state too large for
  // a chunk's 32-bit size is refused with AAX_ERROR_INVALID_ARGUMENT.
  // [host thread]
  AAX_Result SetState(std::span<const unsigned char> bytes);
  AAX_CTypeID ChunkId() const { return chunkId; }

private:
  PluginInstance(const HostComponentDescriptor& component, double sampleRate);
  bool BuildRenderRecord(std::string& error);
  void ListParameters();

  const HostComponentDescriptor& component;
  int inputs;
  int outputs;
  HostController controller;
  HostAutomation automation;
  HostTransport transport;
  std::unique_ptr<AAX_IACFUnknown> object;
  AAX_IEffectParameters* effect = nullptr;
  bool initialised = false;
  AAX_CTypeID chunkId = 0;
  std::vector<Parameter> parameters;
  std::string bypassId;

  // The render record: one pointer per declared field, and the blocks private-data fields
  // point to.
  std::vector<void*> record;
  std::vector<std::unique_ptr<std::uint64_t[]>> fieldBlocks;
  std::int32_t blockFrames = 0;
  std::vector<AAX_CFieldIndex> inputFields;
  std::vector<AAX_CFieldIndex> outputFields;
};
