#pragma once

#include "platform/aax/AAX.h"

class AAX_IEffectDescriptor;

// What a module registers: the host's collection of effect descriptions. The host owns it and
// the descriptors it hands out. Results: 0 on success.
class AAX_ICollection {
public:
  virtual ~AAX_ICollection() = default;
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  // Adds a filled descriptor under a reverse-domain bundle identifier.
  virtual AAX_Result AddEffect(const char* bundleId, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(std::uint32_t version) = 0;
};
