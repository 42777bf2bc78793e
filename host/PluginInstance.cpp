/*
 * Runs one plug-in instance: creates it, feeds it parameter values, renders audio through it and
 * moves its state in and out. Create does the set-up in a fixed order, since the render record and
 * the parameter list both need an initialised effect. Parameter and state calls then go through
 * the effect interface, while Render calls the component's process procedure with the record built
 * at set-up. DeliverPending follows every parameter update or state load made here.
 */
#include "host/PluginInstance.h"

#include "host/PluginModule.h"
#include "platform/aax/AAX_CString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
  // which bytes above 127 can be where char is signed.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string FormatNumber(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

} // namespace

// Reads the component's properties without a null check, so Create tests them before constructing.
PluginInstance::PluginInstance(const HostComponentDescriptor& component, double sampleRate)
    : component(component), inputs(component.InputChannels()), outputs(component.OutputChannels()),
      controller(static_cast<float>(sampleRate),
                 component.Properties()->Get(AAX_eProperty_InputStemFormat).value_or(0),
                 component.Properties()->Get(AAX_eProperty_OutputStemFormat).value_or(0)),
      transport(sampleRate) {}

// Returns null with a reason in error when a step fails; the instance built so far is then
// destroyed by its unique_ptr.
std::unique_ptr<PluginInstance> PluginInstance::Create(const PluginModule& module, int channels,
                                                       double sampleRate, std::string& error) {
  const HostComponentDescriptor* component = module.ComponentFor(channels);
  if (!component || !component->ProcessProc() || !component->Properties()) {
    error = "the plug-in has no insert for " + std::to_string(channels) + " channels";
    return nullptr;
  }
  const AAX_CCreateObjectProc create =
      module.Effect()->ProcPtr(AAX_eProcPtrID_Create_EffectParameters);
  if (!create) {
    error = "the plug-in registered no creation procedure";
    return nullptr;
  }
  std::unique_ptr<PluginInstance> instance(new PluginInstance(*component, sampleRate));
  instance->object.reset(create());
  void* found = nullptr;
  if (!instance->object ||
      instance->object->QueryInterface(AAX_IID_EffectParameters, &found) != AAX_SUCCESS || !found) {
    error = "the plug-in could not create an instance";
    return nullptr;
  }
  // The effect pointer is an interface obtained from object and is used only while object is held.
  instance->effect = static_cast<AAX_IEffectParameters*>(found);
  const AAX_Result init =
      instance->effect->Initialize(&instance->controller, &instance->automation);
  if (init != AAX_SUCCESS) {
    error = "the plug-in failed to initialise (result " + std::to_string(init) + ")";
    return nullptr;
  }
  // Set before the remaining steps, so that a failure in BuildRenderRecord still leads the
  // destructor to call Uninitialize, while a failed Initialize does not.
  instance->initialised = true;
  if (!instance->BuildRenderRecord(error)) return nullptr;
  instance->ListParameters();
  if (instance->effect->GetChunkIDFromIndex(0, &instance->chunkId) != AAX_SUCCESS)
    instance->chunkId = 0;

  // A host sets up an insert by sending every parameter's value once.
  for (const Parameter& parameter : instance->parameters)
    instance->effect->UpdateParameterNormalizedValue(
        parameter.id.c_str(), instance->Normalized(parameter), AAX_eUpdateSource_Unspecified);
  instance->DeliverPending();
  return instance;
}

// Uninitialize must come before the reset, which gives up the object behind the effect pointer.
PluginInstance::~PluginInstance() {
  if (effect && initialised) effect->Uninitialize();
  object.reset();
}

// Lays out the table of pointers handed to the process procedure, one slot per field index. Fixed
// slots are filled here once; audio slots are only noted, because their buffers change with each
// Render call.
bool PluginInstance::BuildRenderRecord(std::string& error) {
  const auto& fields = component.Fields();
  if (fields.empty()) {
    error = "the plug-in's component declares no render record";
    return false;
  }
  // Sized by the last field's index, which must be the highest: fields 0, 1 and 4 give five slots,
  // with 2 and 3 left null.
  record.assign(static_cast<std::size_t>(fields.rbegin()->first) + 1, nullptr);
  for (const auto& [index, field] : fields) {
    void*& slot = record[static_cast<std::size_t>(index)];
    switch (field.kind) {
    case HostField::Kind::AudioIn:
      inputFields.push_back(index);
      break;
    case HostField::Kind::AudioOut:
      outputFields.push_back(index);
      break;
    case HostField::Kind::BufferLength:
      // The record keeps the address of this member, so Render only has to store the new frame
      // count in it.
      slot = &blockFrames;
      break;
    case HostField::Kind::Node:
      // The cast picks the node base of a transport that has two bases; a void pointer would
      // otherwise lose the right address. Other node types keep a null slot.
      if (field.nodeType == AAX_eMIDINodeType_Transport)
        slot = static_cast<AAX_IMIDINode*>(&transport);
      break;
    case HostField::Kind::PrivateData: {
      // Rounds up to 8-byte words and adds one: 20 bytes give 3 + 1 words, and a size of 0 still
      // gets one word and a real pointer. The words start zeroed, and the effect then sets up the
      // block.
      const std::size_t words = (static_cast<std::size_t>(field.size) + 7) / 8 + 1;
      fieldBlocks.push_back(std::make_unique<std::uint64_t[]>(words));
      slot = fieldBlocks.back().get();
      effect->ResetFieldData(index, slot, static_cast<std::uint32_t>(field.size));
      break;
    }
    }
  }
  return true;
}

// Parameters the plug-in gives no identifier or info for are skipped, so a position in this list
// can differ from the plug-in's own index.
void PluginInstance::ListParameters() {
  std::int32_t count = 0;
  effect->GetNumberOfParameters(&count);
  AAX_CString id;
  for (std::int32_t i = 0; i < count; ++i) {
    if (effect->GetParameterIDFromIndex(i, &id) != AAX_SUCCESS) continue;
    Parameter parameter{id.StdString(), {}};
    if (effect->GetParameterInfo(id.Get(), &parameter.info) != AAX_SUCCESS) continue;
    parameters.push_back(std::move(parameter));
  }
  AAX_CString bypass;
  if (effect->GetMasterBypassParameter(&bypass) == AAX_SUCCESS) bypassId = bypass.StdString();
}

// An exact identifier wins over any display name, which is why the list is walked twice. Names
// ignore case, and the first of two equal names is taken. The pointer refers into the parameter
// list.
const PluginInstance::Parameter* PluginInstance::FindParameter(std::string_view nameOrId) const {
  const std::string wanted = Lower(nameOrId);
  for (const Parameter& parameter : parameters)
    if (parameter.id == nameOrId) return &parameter;
  for (const Parameter& parameter : parameters)
    if (Lower(parameter.info.name) == wanted) return &parameter;
  return nullptr;
}

// Null unless the identifier the plug-in named is in the list and has a Boolean value type.
const PluginInstance::Parameter* PluginInstance::MasterBypass() const {
  for (const Parameter& parameter : parameters)
    if (parameter.id == bypassId && parameter.info.valueType == AAX_eParameterValueType_Bool)
      return &parameter;
  return nullptr;
}

std::string PluginInstance::ParameterNames() const {
  std::string names;
  for (const Parameter& parameter : parameters) {
    // Comparing addresses works because MasterBypass returns a pointer into this same list.
    if (&parameter == MasterBypass()) continue;
    if (!names.empty()) names += ", ";
    names += parameter.info.name;
  }
  return names;
}

// ParseReal checks the text against the parameter's limits first, then the plug-in maps the real
// value to its normalized one.
bool PluginInstance::ParseValue(const Parameter& parameter, std::string_view text,
                                double& normalized, std::string& error) const {
  double real = 0.0;
  if (!ParseReal(parameter, text, real, error)) return false;
  if (!NormalizedFromReal(parameter, real, normalized)) {
    error = "the plug-in refused a value for " + std::string(parameter.info.name);
    return false;
  }
  return true;
}

bool PluginInstance::ParseReal(const Parameter& parameter, std::string_view text, double& real,
                               std::string& error) const {
  const AAX_SParameterInfo& info = parameter.info;
  const std::string lower = Lower(text);
  // A discrete parameter from 0 to 1 takes "on" and "off" in any case, and the plain numbers 0 and
  // 1 as well.
  const bool isSwitch =
      info.type == AAX_eParameterType_Discrete && info.minimum == 0.0 && info.maximum == 1.0;
  if (isSwitch && (lower == "on" || lower == "off")) {
    real = lower == "on" ? 1.0 : 0.0;
  } else {
    const std::string copy(text);
    char* end = nullptr;
    real = std::strtod(copy.c_str(), &end);
    // The whole text must be consumed, so "3dB" fails; "inf", "nan" and an overflowing "1e999"
    // fail as not finite. Empty text needs its own test, since there the end pointer matches as
    // well.
    const bool parsed = !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(real);
    const bool whole = real == std::floor(real);
    if (!parsed || (info.type == AAX_eParameterType_Discrete && !whole)) {
      if (isSwitch)
        error = "\"" + copy + "\" is not a value of " + info.name + " (use on or off)";
      else if (info.type == AAX_eParameterType_Discrete)
        error = "\"" + copy + "\" is not a value of " + info.name + " (give a whole number)";
      else
        error = "\"" + copy + "\" is not a number" +
                (info.unit[0] ? std::string(" of ") + info.unit : std::string()) + " for " +
                info.name;
      return false;
    }
    // Both limits are themselves accepted.
    if (real < info.minimum || real > info.maximum) {
      error = info.name + std::string(" takes ") + FormatNumber(info.minimum) + " to " +
              FormatNumber(info.maximum) + (info.unit[0] ? std::string(" ") + info.unit : "") +
              ", not " + copy;
      return false;
    }
  }
  return true;
}

// Pending changes are delivered even when the plug-in refuses the value; the result returned is
// that of the update.
AAX_Result PluginInstance::SetNormalized(const Parameter& parameter, double normalized) {
  const AAX_Result result = effect->UpdateParameterNormalizedValue(parameter.id.c_str(), normalized,
                                                                   AAX_eUpdateSource_Automation);
  DeliverPending();
  return result;
}

double PluginInstance::Normalized(const Parameter& parameter) const {
  double normalized = 0.0;
  effect->GetParameterNormalizedValue(parameter.id.c_str(), &normalized);
  return normalized;
}

bool PluginInstance::NormalizedFromReal(const Parameter& parameter, double real,
                                        double& normalized) const {
  return effect->GetParameterNormalizedFromReal(parameter.id.c_str(), real, &normalized) ==
         AAX_SUCCESS;
}

std::string PluginInstance::ValueText(const Parameter& parameter) const {
  return ValueTextFor(parameter, Normalized(parameter));
}

std::string PluginInstance::ValueTextFor(const Parameter& parameter, double normalized) const {
  AAX_CString text;
  if (effect->GetParameterStringFromValue(parameter.id.c_str(), normalized, &text) != AAX_SUCCESS)
    return "?";
  return text.StdString();
}

// Every audio input field receives the same buffer list, and so does every output field. The
// arrays must stay valid until the call returns.
void PluginInstance::Render(const float* const* inputBuffers, float* const* outputBuffers,
                            int frames) {
  for (AAX_CFieldIndex index : inputFields)
    record[static_cast<std::size_t>(index)] = const_cast<const float**>(inputBuffers);
  for (AAX_CFieldIndex index : outputFields)
    record[static_cast<std::size_t>(index)] = const_cast<float**>(outputBuffers);
  blockFrames = frames;
  void* const records[1] = {record.data()};
  // The procedure takes a begin and an end pointer, here spanning a single record.
  component.ProcessProc()(records, records + 1);
  // Advanced after processing, so a block sees its own start: with 512-frame blocks the count is 0
  // during the first and 512 during the second.
  transport.Advance(frames);
}

AAX_Result PluginInstance::GetState(std::vector<unsigned char>& bytes) {
  std::uint32_t size = 0;
  if (const AAX_Result result = effect->GetChunkSize(chunkId, &size); result != AAX_SUCCESS)
    return result;
  // Words of 8 bytes give the chunk header its alignment, and the extra one covers the division's
  // remainder: 100 bytes need 13 words.
  std::vector<std::uint64_t> storage(AAX_SPlugInChunkAllocationSize(size) / 8 + 1);
  auto* chunk = new (storage.data()) AAX_SPlugInChunk;
  chunk->fChunkID = chunkId;
  chunk->fSize = size;
  if (const AAX_Result result = effect->GetChunk(chunkId, chunk); result != AAX_SUCCESS)
    return result;
  const unsigned char* data = chunk->fData;
  // The plug-in may have changed fSize: a smaller size shortens the result, and a larger one is
  // held to the space allocated.
  bytes.assign(data, data + std::min(chunk->fSize, size));
  return AAX_SUCCESS;
}

// The bytes are copied into a chunk of the host's own, which lives until this call returns.
AAX_Result PluginInstance::SetState(std::span<const unsigned char> bytes) {
  // A chunk's size is 32 bits: a larger state cannot be handed over, and cutting its size would
  // hand over a different one.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return AAX_ERROR_INVALID_ARGUMENT;
  const auto size = static_cast<std::uint32_t>(bytes.size());
  std::vector<std::uint64_t> storage(AAX_SPlugInChunkAllocationSize(size) / 8 + 1);
  auto* chunk = new (storage.data()) AAX_SPlugInChunk;
  chunk->fChunkID = chunkId;
  chunk->fSize = size;
  // An empty span may have a null data pointer, which memcpy does not allow even for zero bytes.
  if (size > 0) std::memcpy(chunk->fData, bytes.data(), size);
  const AAX_Result result = effect->SetChunk(chunkId, chunk);
  DeliverPending();
  return result;
}
