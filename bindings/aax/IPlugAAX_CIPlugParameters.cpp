/*
 * Lets the editor bridge recognise an instance of this binding, and fills the host's field data:
 * the private field receives a pointer back to the effect, other fields are zeroed.
 */
#include "bindings/aax/IPlugAAX_CIPlugParameters.h"

#include "platform/aax/AAX_CHostServices.h"

#include <cstring>

AAX_Result AAX_CIPlugParameters::QueryInterface(const AAX_UID& iid, void** out) {
  if (out && iid == AAX_IID_IPlugParameters) {
    *out = this;
    return AAX_SUCCESS;
  }
  return AAX_CEffectParameters::QueryInterface(iid, out);
}

AAX_Result AAX_CIPlugParameters::ResetFieldData(AAX_CFieldIndex index, void* data,
                                                std::uint32_t iDataSize) {
  if (!data) return AAX_ERROR_NULL_OBJECT;
  if (index == kPrivateDataField) {
    // The host's assertion report shows the expression as written here.
    AAX_ASSERT(iDataSize == sizeof(AAX_SIPlugPrivateData));
    // Checked again at run time, so the pointer is written only into a block of the expected size;
    // otherwise the block is zeroed.
    if (iDataSize == sizeof(AAX_SIPlugPrivateData)) {
      static_cast<AAX_SIPlugPrivateData*>(data)->effect = this;
      return AAX_SUCCESS;
    }
  }
  std::memset(data, 0, iDataSize);
  return AAX_SUCCESS;
}
