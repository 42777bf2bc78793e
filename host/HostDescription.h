#pragma once

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_ICollection.h"
#include "platform/aax/AAX_IComponentDescriptor.h"
#include "platform/aax/AAX_IEffectDescriptor.h"
#include "platform/aax/AAX_IPropertyMap.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a module tells the host when it registers: the host's collection and the descriptors it
// hands out, each recording every call in a form the host can read back.

class HostPropertyMap : public AAX_IPropertyMap {
public:
  AAX_Result AddProperty(AAX_EProperty id, AAX_CPropertyValue value) override;
  // The last value set for `id`.
  std::optional<AAX_CPropertyValue> Get(AAX_EProperty id) const;
  const std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>>& Entries() const {
    return entries;
  }

private:
  std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> entries;
};

// One field of a render record as the component declared it.
struct HostField {
  enum class Kind { AudioIn, AudioOut, BufferLength, Node, PrivateData };
  Kind kind = Kind::PrivateData;
  AAX_EMIDINodeType nodeType = AAX_eMIDINodeType_LocalInput;
  std::string nodeName;
  std::int32_t size = 0; // private data bytes
};

class HostComponentDescriptor : public AAX_IComponentDescriptor {
public:
  AAX_Result AddAudioIn(AAX_CFieldIndex index) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex index) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex index) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex index, AAX_EMIDINodeType type, const char* name,
                         std::uint32_t channelMask) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex index, std::int32_t size,
                            std::uint32_t options) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                   const void* reserved1, const void* reserved2,
                                   const void* reserved3) override;

  const std::map<AAX_CFieldIndex, HostField>& Fields() const { return fields; }
  AAX_CProcessProc ProcessProc() const { return processProc; }
  // The properties given with the render procedure; null until then.
  const HostPropertyMap* Properties() const { return processProperties; }
  int InputChannels() const;
  int OutputChannels() const;

private:
  static constexpr AAX_CFieldIndex kMaxFieldIndex = 63;
  AAX_Result AddField(AAX_CFieldIndex index, HostField field);

  std::map<AAX_CFieldIndex, HostField> fields;
  std::vector<std::unique_ptr<HostPropertyMap>> propertyMaps;
  AAX_CProcessProc processProc = nullptr;
  const HostPropertyMap* processProperties = nullptr;
};

class HostEffectDescriptor : public AAX_IEffectDescriptor {
public:
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(std::uint32_t category) override;
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_EProcPtrID id) override;

  // Makes AddName fail, as a host with a full name table would.
  void FailAddName(bool fail) { failAddName = fail; }

  const std::vector<std::string>& Names() const { return names; }
  const std::vector<std::uint32_t>& Categories() const { return categories; }
  // The components added, in order.
  const std::vector<const HostComponentDescriptor*>& Components() const { return components; }
  // Null when the description registered none.
  AAX_CCreateObjectProc ProcPtr(AAX_EProcPtrID id) const;

private:
  std::vector<std::string> names;
  std::vector<std::uint32_t> categories;
  std::vector<std::unique_ptr<HostComponentDescriptor>> owned;
  std::vector<const HostComponentDescriptor*> components;
  std::map<AAX_EProcPtrID, AAX_CCreateObjectProc> procs;
  bool failAddName = false;
};

// The host's collection, also the plug-in definition the module hands back after registering.
class HostCollection : public AAX_ICollection, public AAX_IACFUnknown {
public:
  struct Effect {
    std::string bundleId;
    const HostEffectDescriptor* descriptor;
  };

  // `services` answers AAX_IID_HostServices for the module; may be null.
  explicit HostCollection(AAX_IACFUnknown* services = nullptr) : services(services) {}

  AAX_Result QueryInterface(const AAX_UID& iid, void** out) override;
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* bundleId, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(std::uint32_t version) override;

  // Every descriptor handed out gets AddName failing.
  void FailAddName(bool fail) { failAddName = fail; }

  const std::vector<Effect>& Effects() const { return effects; }
  const std::vector<std::string>& ManufacturerNames() const { return manufacturerNames; }
  const std::vector<std::string>& PackageNames() const { return packageNames; }
  std::optional<std::uint32_t> PackageVersion() const { return packageVersion; }

private:
  AAX_IACFUnknown* services;
  std::vector<std::unique_ptr<HostEffectDescriptor>> descriptors;
  std::vector<Effect> effects;
  std::vector<std::string> manufacturerNames;
  std::vector<std::string> packageNames;
  std::optional<std::uint32_t> packageVersion;
  bool failAddName = false;
};

// A four-character code as its text ("DOR1"); codes with unprintable bytes as hexadecimal.
std::string FourCCText(std::uint32_t code);
