#pragma once

#include "platform/aax/AAX.h"

class AAX_IAutomationDelegate;
class AAX_IController;
class AAX_IString;

// What a host learns about one parameter. Values are in the parameter's own units.
struct AAX_SParameterInfo {
  char name[32] = {};
  char unit[32] = {};
  AAX_EParameterValueType valueType = AAX_eParameterValueType_Double;
  AAX_EParameterType type = AAX_eParameterType_Continuous;
  std::int32_t steps = 0;
  bool automatable = false;
  double minimum = 0.0;
  double maximum = 0.0;
  double defaultValue = 0.0;
  double defaultNormalized = 0.0;
};

// The host's side of one plug-in instance: parameters, chunks and the render record. The host
// calls these on its threads; every operation returns 0 on success or a negative result code.
class AAX_IEffectParameters : public AAX_IACFUnknown {
public:
  // Connects the instance to its host; the plug-in then registers its parameters. Call once.
  // [host thread]
  virtual AAX_Result Initialize(AAX_IController* controller,
                                AAX_IAutomationDelegate* automation) = 0;
  // [host thread]
  virtual AAX_Result Uninitialize() = 0;

  // [host or ui thread]
  virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const = 0;
  // [host or ui thread]
  virtual AAX_Result GetMasterBypassParameter(AAX_IString* id) const = 0;
  // [host or ui thread]
  virtual AAX_Result GetParameterIDFromIndex(std::int32_t index, AAX_IString* id) const = 0;
  // [host or ui thread]
  virtual AAX_Result GetParameterInfo(AAX_CParamID id, AAX_SParameterInfo* info) const = 0;
  // [host or ui thread]
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* normalized) const = 0;
  // The display text of a normalized value (the current one with GetParameterValueString).
  // [host or ui thread]
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, AAX_IString* text) const = 0;
  // [host or ui thread]
  virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalized,
                                                 AAX_IString* text) const = 0;
  // A value in the parameter's own units, clamped to its range, mapped to 0..1.
  // [host or ui thread]
  virtual AAX_Result GetParameterNormalizedFromReal(AAX_CParamID id, double real,
                                                    double* normalized) const = 0;
  // The host sets a value: automation, its own controls, or the echo of a value the plug-in
  // posted.
  // [host thread]
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalized,
                                                    AAX_EUpdateSource source) = 0;
  // How many changes the plug-in has counted; a host compares it to notice unsaved state.
  // [host thread]
  virtual AAX_Result GetNumberOfChanges(std::int32_t* changes) const = 0;

  // [host thread]
  virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const = 0;
  // [host thread]
  virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) = 0;
  // [host thread]
  virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) = 0;
  // [host thread]
  virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) = 0;
  // [host thread]
  virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;
  // [host thread]
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) = 0;

  // Initialises one field of a render record the host has allocated.
  // [host thread]
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex index, void* data, std::uint32_t size) = 0;
};
