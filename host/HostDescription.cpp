/*
 * Records a module's registration as a tree: property maps belong to a component, components to an
 * effect, effects to the collection. Each parent creates and owns its children and hands out raw
 * pointers. Declaring a component or an effect takes two steps, a New call and then an Add call,
 * and the Add call accepts only a pointer that it finds among its own children.
 */
#include "host/HostDescription.h"

#include <cstdio>

AAX_Result HostPropertyMap::AddProperty(AAX_EProperty id, AAX_CPropertyValue value) {
  // Repeated ids are all kept, so Entries shows each call in order.
  entries.emplace_back(id, value);
  return AAX_SUCCESS;
}

std::optional<AAX_CPropertyValue> HostPropertyMap::Get(AAX_EProperty id) const {
  std::optional<AAX_CPropertyValue> found;
  // The loop runs to the end so that a later entry wins: 1 and then 3 set for the same id gives 3.
  // An id that was not set gives an empty optional.
  for (const auto& [key, value] : entries)
    if (key == id) found = value;
  return found;
}

AAX_Result HostComponentDescriptor::AddField(AAX_CFieldIndex index, HostField field) {
  // Indexes 0 to 63 are accepted, 64 is not.
  if (index < 0 || index > kMaxFieldIndex) return AAX_ERROR_INVALID_ARGUMENT;
  // A second declaration of an index is refused and the first one stays.
  if (fields.count(index)) return AAX_ERROR_INVALID_ARGUMENT;
  fields.emplace(index, std::move(field));
  return AAX_SUCCESS;
}

AAX_Result HostComponentDescriptor::AddAudioIn(AAX_CFieldIndex index) {
  return AddField(index, {HostField::Kind::AudioIn, {}, {}, 0});
}

AAX_Result HostComponentDescriptor::AddAudioOut(AAX_CFieldIndex index) {
  return AddField(index, {HostField::Kind::AudioOut, {}, {}, 0});
}

AAX_Result HostComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex index) {
  return AddField(index, {HostField::Kind::BufferLength, {}, {}, 0});
}

AAX_Result HostComponentDescriptor::AddMIDINode(AAX_CFieldIndex index, AAX_EMIDINodeType type,
                                                const char* name, std::uint32_t) {
  // A null name is recorded as empty text, and the channel mask is not recorded.
  return AddField(index, {HostField::Kind::Node, type, name ? name : "", 0});
}

AAX_Result HostComponentDescriptor::AddPrivateData(AAX_CFieldIndex index, std::int32_t size,
                                                   std::uint32_t) {
  // The shift binds tighter than the comparison, so the limit is 1048576 bytes inclusive. Zero is
  // allowed.
  if (size < 0 || size > 1 << 20) return AAX_ERROR_INVALID_ARGUMENT;
  return AddField(index, {HostField::Kind::PrivateData, {}, {}, size});
}

AAX_IPropertyMap* HostComponentDescriptor::NewPropertyMap() {
  // Each map is allocated on its own, so pointers already handed out stay valid when the vector
  // grows.
  propertyMaps.push_back(std::make_unique<HostPropertyMap>());
  return propertyMaps.back().get();
}

AAX_Result HostComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc,
                                                          AAX_IPropertyMap* properties,
                                                          const void* reserved1,
                                                          const void* reserved2,
                                                          const void* reserved3) {
  if (!proc) return AAX_ERROR_NULL_OBJECT;
  if (reserved1 || reserved2 || reserved3) return AAX_ERROR_INVALID_ARGUMENT;
  // Finds the caller's map by address, which also yields the host's own type without a cast. Null
  // properties are allowed and leave both channel counts at 0. A later successful call replaces
  // the procedure and properties together.
  const HostPropertyMap* ours = nullptr;
  for (const auto& map : propertyMaps)
    if (map.get() == properties) ours = map.get();
  if (properties && !ours) return AAX_ERROR_INVALID_ARGUMENT;
  processProc = proc;
  processProperties = ours;
  return AAX_SUCCESS;
}

int HostComponentDescriptor::InputChannels() const {
  if (!processProperties) return 0;
  return AAX_STEM_FORMAT_CHANNEL_COUNT(
      processProperties->Get(AAX_eProperty_InputStemFormat).value_or(0));
}

int HostComponentDescriptor::OutputChannels() const {
  if (!processProperties) return 0;
  return AAX_STEM_FORMAT_CHANNEL_COUNT(
      processProperties->Get(AAX_eProperty_OutputStemFormat).value_or(0));
}

AAX_Result HostEffectDescriptor::AddName(const char* name) {
  if (failAddName) return AAX_ERROR_INVALID_ARGUMENT;
  if (!name) return AAX_ERROR_NULL_OBJECT;
  names.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result HostEffectDescriptor::AddCategory(std::uint32_t category) {
  categories.push_back(category);
  return AAX_SUCCESS;
}

AAX_IComponentDescriptor* HostEffectDescriptor::NewComponentDescriptor() {
  owned.push_back(std::make_unique<HostComponentDescriptor>());
  return owned.back().get();
}

AAX_Result HostEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
  // A component made by another effect's descriptor is refused. Adding the same one twice lists it
  // twice.
  for (const auto& ours : owned) {
    if (ours.get() == component) {
      components.push_back(ours.get());
      return AAX_SUCCESS;
    }
  }
  return AAX_ERROR_NULL_OBJECT;
}

AAX_Result HostEffectDescriptor::AddProcPtr(AAX_CCreateObjectProc proc, AAX_EProcPtrID id) {
  if (!proc) return AAX_ERROR_NULL_OBJECT;
  // A second procedure for the same id replaces the first.
  procs[id] = proc;
  return AAX_SUCCESS;
}

AAX_CCreateObjectProc HostEffectDescriptor::ProcPtr(AAX_EProcPtrID id) const {
  const auto found = procs.find(id);
  return found == procs.end() ? nullptr : found->second;
}

AAX_Result HostCollection::QueryInterface(const AAX_UID& iid, void** out) {
  if (!out) return AAX_ERROR_NULL_OBJECT;
  *out = nullptr;
  // The two base classes can sit at different addresses, so each cast must name the interface the
  // caller will read from the void pointer. Other ids go to the services object, whose result is
  // returned unchanged.
  if (iid == AAX_IID_Collection)
    *out = static_cast<AAX_ICollection*>(this);
  else if (iid == AAX_IID_PluginDefinition)
    *out = static_cast<AAX_IACFUnknown*>(this);
  else if (services)
    return services->QueryInterface(iid, out);
  return *out ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
}

AAX_IEffectDescriptor* HostCollection::NewDescriptor() {
  descriptors.push_back(std::make_unique<HostEffectDescriptor>());
  // The flag is copied at creation, so FailAddName on the collection must be called before the
  // descriptor is requested.
  descriptors.back()->FailAddName(failAddName);
  return descriptors.back().get();
}

AAX_Result HostCollection::AddEffect(const char* bundleId, AAX_IEffectDescriptor* descriptor) {
  if (!bundleId || !descriptor) return AAX_ERROR_NULL_OBJECT;
  for (const auto& ours : descriptors) {
    if (ours.get() == descriptor) {
      effects.push_back({bundleId, ours.get()});
      return AAX_SUCCESS;
    }
  }
  return AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result HostCollection::SetManufacturerName(const char* name) {
  if (!name) return AAX_ERROR_NULL_OBJECT;
  manufacturerNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result HostCollection::AddPackageName(const char* name) {
  if (!name) return AAX_ERROR_NULL_OBJECT;
  packageNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result HostCollection::SetPackageVersion(std::uint32_t version) {
  packageVersion = version;
  return AAX_SUCCESS;
}

std::string FourCCText(std::uint32_t code) {
  std::string text;
  // Takes the highest byte first: 0x444F5231 gives D, O, R, 1.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    // Bytes above 0x7F fail whether char is signed (negative, below 0x20) or unsigned (above
    // 0x7E). One such byte discards the text so far: 0x444F5200 comes back as "0x444F5200".
    if (c < 0x20 || c > 0x7E) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", code);
      return hex;
    }
    text.push_back(c);
  }
  return text;
}
