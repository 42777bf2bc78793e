#pragma once

#include "platform/aax/AAX_CPacketDispatcher.h"
#include "platform/aax/AAX_CParameterManager.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <atomic>

class AAX_IController;
class AAX_IAutomationDelegate;

// The library's base of a plug-in instance: parameter manager, packet dispatcher, change counter
// and the host's controller and automation system. A plug-in derives from it, registers its
// parameters in EffectInit and answers the chunk and render-record calls.
class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  AAX_Result QueryInterface(const AAX_UID& iid, void** out) override;

  // Stores the host's objects and calls EffectInit.
  // [host thread]
  AAX_Result Initialize(AAX_IController* controller, AAX_IAutomationDelegate* automation) override;
  // [host thread]
  AAX_Result Uninitialize() override;

  // [host or ui thread]
  AAX_Result GetNumberOfParameters(std::int32_t* count) const override;
  // The identifier of the registered "Master Bypass" parameter; "" while there is none.
  // [host or ui thread]
  AAX_Result GetMasterBypassParameter(AAX_IString* id) const override;
  // [host or ui thread]
  AAX_Result GetParameterIDFromIndex(std::int32_t index, AAX_IString* id) const override;
  // [host or ui thread]
  AAX_Result GetParameterInfo(AAX_CParamID id, AAX_SParameterInfo* info) const override;
  // [host or ui thread]
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* normalized) const override;
  // [host or ui thread]
  AAX_Result GetParameterValueString(AAX_CParamID id, AAX_IString* text) const override;
  // [host or ui thread]
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalized,
                                         AAX_IString* text) const override;
  // [host or ui thread]
  AAX_Result GetParameterNormalizedFromReal(AAX_CParamID id, double real,
                                            double* normalized) const override;
  // Stores the value in the parameter object and marks it dirty.
  // [host thread]
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalized,
                                            AAX_EUpdateSource source) override;
  // [host thread]
  AAX_Result GetNumberOfChanges(std::int32_t* changes) const override;

  // [host thread]
  AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
  // [host thread]
  AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) override;
  // [host thread]
  AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) override;
  // [host thread]
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
  // [host thread]
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  // [host thread]
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) override;
  // Fills the field with zeros.
  // [host thread]
  AAX_Result ResetFieldData(AAX_CFieldIndex index, void* data, std::uint32_t size) override;

  // Plug-in to host: hand a value to the host's automation system (which echoes it through
  // UpdateParameterNormalizedValue), and open or close a gesture. Without an automation system
  // the value goes straight to UpdateParameterNormalizedValue.
  // [ui thread]
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalized);
  // [ui thread]
  AAX_Result TouchParameter(AAX_CParamID id);
  // [ui thread]
  AAX_Result ReleaseParameter(AAX_CParamID id);

  // The host's controller; null before Initialize.
  AAX_IController* Controller() const { return controller; }
  AAX_CParameterManager& ParameterManager() { return parameterManager; }
  const AAX_CParameterManager& ParameterManager() const { return parameterManager; }
  AAX_CPacketDispatcher& PacketDispatcher() { return packetDispatcher; }

protected:
  // Registers the parameters; called once by Initialize.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  AAX_CParameterManager parameterManager;
  AAX_CPacketDispatcher packetDispatcher;
  // Reported to the host as the number of changes; increased by the plug-in, on any thread.
  std::atomic<std::int32_t> changeCount{0};

private:
  AAX_IController* controller = nullptr;
  AAX_IAutomationDelegate* automation = nullptr;
};
