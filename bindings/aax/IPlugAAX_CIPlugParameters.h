#pragma once

#include "platform/aax/AAX_CEffectParameters.h"

#include <cstddef>
#include <cstdint>

class AAX_CIPlugParameters;
class AAX_IMIDINode;

// Field 6 of the render record: the block ResetFieldData fills with the instance pointer, so the
// render procedure finds its instance.
struct AAX_SIPlugPrivateData {
  AAX_CIPlugParameters* effect;
};

// The per-instance render record, as the component description declares it: field i is the
// i-th pointer of the record.
struct AAX_SIPlugRenderInfo {
  const float* const* inputs;         // 0: one buffer per connected input channel
  float* const* outputs;              // 1: one buffer per connected output channel
  const std::int32_t* bufferLength;   // 2: frames in this block
  void* midiOutputPlaceholder;        // 3: 4 bytes, unused
  void* midiInputPlaceholder;         // 4: 4 bytes, unused
  AAX_IMIDINode* transportNode;       // 5
  AAX_SIPlugPrivateData* privateData; // 6
  void* meterPlaceholder;             // 7: 4 bytes, unused
};
static_assert(offsetof(AAX_SIPlugRenderInfo, privateData) == 6 * sizeof(void*));
static_assert(sizeof(AAX_SIPlugPrivateData) == 8);

// The binding's layer over the library's effect parameters: the class the render procedure
// finds through the private data, with one more operation, RenderBlock.
class AAX_CIPlugParameters : public AAX_CEffectParameters {
public:
  // Answers AAX_IID_IPlugParameters with this object, so the editor bridge can tell an instance
  // of this binding from anything else a host hands it.
  AAX_Result QueryInterface(const AAX_UID& iid, void** out) override;
  // Field 6 receives this instance's pointer (8 bytes expected); every other field is zeroed.
  // [setup thread]
  AAX_Result ResetFieldData(AAX_CFieldIndex index, void* data, std::uint32_t iDataSize) override;
  // Renders one block for this instance.
  // [audio thread]
  virtual void RenderBlock(AAX_SIPlugRenderInfo* info) { (void)info; }
};

inline constexpr AAX_UID AAX_IID_IPlugParameters = {
    0x4B52564C, 0x0002, 0x0001, {0x8C, 0x3E, 0x50, 0x57, 0x43, 0x4B, 0x01, 0x01}};
inline constexpr AAX_CFieldIndex kPrivateDataField = 6;
