/*
 * Answers the host's questions about parameters by looking each one up in the parameter manager,
 * and moves values both ways. A host value enters through UpdateParameterNormalizedValue, which
 * stores it and marks it dirty in the packet dispatcher; an editor value goes through the
 * parameter object to automation, or straight to that update when there is none. Initialize must
 * come first, since it registers the parameters through EffectInit. Chunk contents are left to the
 * derived class.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include "platform/aax/AAX_CHostServices.h"
#include "platform/aax/AAX_CString.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kMasterBypassName = "Master Bypass";

// Cuts text to 31 bytes plus the terminator: a 40-byte name keeps its first 31. strncpy writes no
// terminator when the text fills its limit, so the last byte is set by hand. Null becomes an empty
// string.
void CopyText(char (&out)[32], const char* text) {
  std::strncpy(out, text ? text : "", sizeof out - 1);
  out[sizeof out - 1] = '\0';
}

} // namespace

AAX_CEffectParameters::AAX_CEffectParameters() {
  AAX_CHostServices::ObjectCreated();
}

AAX_CEffectParameters::~AAX_CEffectParameters() {
  AAX_CHostServices::ObjectDestroyed();
}

AAX_Result AAX_CEffectParameters::QueryInterface(const AAX_UID& iid, void** out) {
  if (!out) return AAX_ERROR_NULL_OBJECT;
  if (iid == AAX_IID_EffectParameters) {
    *out = static_cast<AAX_IEffectParameters*>(this);
    return AAX_SUCCESS;
  }
  *out = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* hostController,
                                             AAX_IAutomationDelegate* hostAutomation) {
  if (!hostController) return AAX_ERROR_NULL_OBJECT;
  controller = hostController;
  automation = hostAutomation;
  // Set before EffectInit, so the manager already knows the automation system, which may be null,
  // while parameters are being registered.
  parameterManager.SetAutomationDelegate(automation);
  try {
    return EffectInit();
  } catch (...) {
    // Stops an exception from EffectInit here, so the host gets a result code; the controller and
    // automation pointers stay stored.
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
  // The parameters stay registered; a value set after this takes the direct path in
  // SetParameterNormalizedValue, because automation is null.
  parameterManager.SetAutomationDelegate(nullptr);
  automation = nullptr;
  controller = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = parameterManager.NumParameters();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_IString* id) const {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  // Clearing first makes a missing bypass a success with an empty identifier, so callers must test
  // the text and not the result.
  id->Set("");
  for (int i = 0; i < parameterManager.NumParameters(); ++i) {
    const AAX_IParameter* parameter = parameterManager.GetParameter(i);
    // Both type and name must match, so a parameter of another type with that name is passed over;
    // the first match wins.
    if (parameter->ValueType() == AAX_eParameterValueType_Bool &&
        std::strcmp(parameter->Name(), kMasterBypassName) == 0) {
      id->Set(parameter->Identifier());
      break;
    }
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(std::int32_t index,
                                                          AAX_IString* id) const {
  if (!id) return AAX_ERROR_NULL_OBJECT;
  const AAX_IParameter* parameter = parameterManager.GetParameter(index);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  id->Set(parameter->Identifier());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterInfo(AAX_CParamID id,
                                                   AAX_SParameterInfo* info) const {
  if (!info) return AAX_ERROR_NULL_OBJECT;
  const AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  *info = AAX_SParameterInfo{};
  CopyText(info->name, parameter->Name());
  CopyText(info->unit, parameter->Unit());
  info->valueType = parameter->ValueType();
  info->type = parameter->GetType();
  info->steps = parameter->GetNumberOfSteps();
  info->automatable = parameter->Automatable();
  info->minimum = parameter->MinimumAsDouble();
  info->maximum = parameter->MaximumAsDouble();
  info->defaultNormalized = parameter->GetNormalizedDefaultValue();
  // Derived from the normalized default through the parameter's own mapping, so both defaults
  // describe the same point of its range.
  info->defaultValue = parameter->NormalizedToRealDouble(info->defaultNormalized);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id,
                                                              double* normalized) const {
  if (!normalized) return AAX_ERROR_NULL_OBJECT;
  const AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  *normalized = parameter->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id,
                                                          AAX_IString* text) const {
  const AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  return GetParameterStringFromValue(id, parameter->GetNormalizedValue(), text);
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double normalized,
                                                              AAX_IString* text) const {
  if (!text) return AAX_ERROR_NULL_OBJECT;
  const AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  try {
    // Formats into a local string, so a failed or throwing conversion leaves the caller's text
    // unchanged.
    AAX_CString value;
    if (!parameter->GetNormalizedValueString(normalized, &value)) return AAX_ERROR_INVALID_ARGUMENT;
    text->Set(value.Get());
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedFromReal(AAX_CParamID id, double real,
                                                                 double* normalized) const {
  if (!normalized) return AAX_ERROR_NULL_OBJECT;
  const AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  *normalized = parameter->RealDoubleToNormalized(real);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double normalized,
                                                                 AAX_EUpdateSource) {
  AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->UpdateNormalizedValue(normalized);
  // The source is ignored: automation, chunk and unspecified values are treated alike. The result
  // is the dispatcher's, so an error can come back although the parameter has already been given
  // the new value.
  return packetDispatcher.SetDirty(id, true);
}

// Relaxed order is enough to read the counter itself, but the value does not show whether other
// data written by another thread is visible yet.
AAX_Result AAX_CEffectParameters::GetNumberOfChanges(std::int32_t* changes) const {
  if (!changes) return AAX_ERROR_NULL_OBJECT;
  *changes = changeCount.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}

// Reports one chunk; the chunk methods below return AAX_ERROR_UNIMPLEMENTED until a derived class
// overrides them with that chunk's identifier, size and data.
AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID* id) {
  if (id) *id = 0;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, std::uint32_t* size) {
  if (size) *size = 0;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) {
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) {
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, bool* isEqual) {
  // Equal is the answer even though the call fails, so a caller that reads only the flag sees no
  // difference.
  if (isEqual) *isEqual = true;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, std::uint32_t size) {
  if (data && size > 0) std::memset(data, 0, size);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double normalized) {
  AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!automation)
    return UpdateParameterNormalizedValue(id, normalized, AAX_eUpdateSource_Unspecified);
  // Nothing is marked dirty here; that waits until the host's echo arrives in
  // UpdateParameterNormalizedValue. Success therefore means the value was handed over, not that it
  // has been applied.
  parameter->SetNormalizedValue(normalized);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
  AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->Touch();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
  AAX_IParameter* parameter = parameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->Release();
  return AAX_SUCCESS;
}
