#pragma once

#include "platform/aax/AAX.h"

class AAX_IPropertyMap;

// One processing component: the fields of its render record and its render procedure. The host
// owns the descriptor and the property maps it hands out; every operation returns 0 on success.
class AAX_IComponentDescriptor {
public:
  virtual ~AAX_IComponentDescriptor() = default;

  // Field `index` of the render record is the array of input (output) float buffers.
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex index) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex index) = 0;
  // Field `index` points to the block length in frames (32-bit).
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex index) = 0;
  // Field `index` points to a node of the given type (a transport node gives the transport).
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex index, AAX_EMIDINodeType type, const char* name,
                                 std::uint32_t channelMask) = 0;
  // Field `index` points to a block of `size` bytes the host allocates and the plug-in fills
  // through ResetFieldData.
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex index, std::int32_t size,
                                    std::uint32_t options) = 0;
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  // The three trailing arguments are reserved and must be null.
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                           const void* reserved1, const void* reserved2,
                                           const void* reserved3) = 0;
};
