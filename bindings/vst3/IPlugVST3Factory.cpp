#include "bindings/vst3/IPlugVST3Factory.h"

#include "bindings/vst3/IPlugVST3.h"
#include "platform/vst3/Vst3Strings.h"

#include <string>

using namespace vst3;

namespace {

Uid UidOf(const std::array<std::uint8_t, 16>& bytes) {
  Uid uid{};
  std::memcpy(uid.bytes, bytes.data(), 16);
  return uid;
}

// What every form of a class's record says alike: its id, cardinality and category.
template <typename Info, typename Entry>
void StartClassInfo(const Entry& c, Info* out) {
  *out = Info{};
  c.cid.CopyTo(out->cid);
  out->cardinality = kManyInstances;
  CopyText(c.category, out->category, sizeof out->category);
}

} // namespace

IPlugVST3Factory::IPlugVST3Factory(const PluginDescription& description)
    : info(description), classes{{
                             {UidOf(info.vst3.processorIds[0]), UidOf(info.vst3.controllerIds[0]),
                              info.name, kVstAudioEffectClass, info.vst3.subCategories, 2},
                             {UidOf(info.vst3.processorIds[1]), UidOf(info.vst3.controllerIds[1]),
                              info.monoName, kVstAudioEffectClass, info.vst3.subCategories, 1},
                             {UidOf(info.vst3.controllerIds[0]), UidOf(info.vst3.controllerIds[0]),
                              info.name, kVstComponentControllerClass, "", 2},
                             {UidOf(info.vst3.controllerIds[1]), UidOf(info.vst3.controllerIds[1]),
                              info.monoName, kVstComponentControllerClass, "", 1},
                         }} {}

tresult IPlugVST3Factory::queryInterface(const TUID iid, void** object) {
  if (object == nullptr) return kInvalidArgument;
  if (FUnknown::iid.Matches(iid) || IPluginFactory::iid.Matches(iid) ||
      IPluginFactory2::iid.Matches(iid) || IPluginFactory3::iid.Matches(iid)) {
    *object = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

tresult IPlugVST3Factory::getFactoryInfo(PFactoryInfo* out) {
  if (out == nullptr) return kInvalidArgument;
  *out = PFactoryInfo{};
  CopyText(info.maker, out->vendor, sizeof out->vendor);
  CopyText(info.makerUrl, out->url, sizeof out->url);
  out->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

tresult IPlugVST3Factory::getClassInfo(int32 index, PClassInfo* out) {
  if (out == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
  const ClassEntry& c = classes[static_cast<std::size_t>(index)];
  StartClassInfo(c, out);
  CopyText(c.name, out->name, sizeof out->name);
  return kResultOk;
}

tresult IPlugVST3Factory::getClassInfo2(int32 index, PClassInfo2* out) {
  if (out == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
  const ClassEntry& c = classes[static_cast<std::size_t>(index)];
  StartClassInfo(c, out);
  CopyText(c.name, out->name, sizeof out->name);
  CopyText(c.subCategories, out->subCategories, sizeof out->subCategories);
  CopyText(info.maker, out->vendor, sizeof out->vendor);
  CopyText(info.versionText, out->version, sizeof out->version);
  CopyText(kSdkVersion, out->sdkVersion, sizeof out->sdkVersion);
  return kResultOk;
}

tresult IPlugVST3Factory::getClassInfoUnicode(int32 index, PClassInfoW* out) {
  if (out == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
  const ClassEntry& c = classes[static_cast<std::size_t>(index)];
  StartClassInfo(c, out);
  CopyText16(c.name, out->name, 64);
  CopyText(c.subCategories, out->subCategories, sizeof out->subCategories);
  CopyText16(info.maker, out->vendor, 64);
  CopyText16(info.versionText, out->version, 64);
  CopyText16(kSdkVersion, out->sdkVersion, 64);
  return kResultOk;
}

tresult IPlugVST3Factory::createInstance(FIDString cid, FIDString iid, void** object) {
  if (object == nullptr) return kInvalidArgument;
  *object = nullptr;
  for (const ClassEntry& c : classes) {
    if (!c.cid.Matches(cid)) continue;
    IPlugVST3* plug = nullptr;
    try {
      plug = MakeVST3Plug();
      if (plug && !plug->Setup(c.channels, info, c.controller)) {
        static_cast<IComponent*>(plug)->release();
        plug = nullptr;
      }
    } catch (...) {
      // Nothing may leave through the interface; the host sees no instance.
      plug = nullptr;
    }
    if (plug == nullptr) return kResultFalse;
    const tresult result = static_cast<IComponent*>(plug)->queryInterface(iid, object);
    static_cast<IComponent*>(plug)->release();
    return result;
  }
  return kNoInterface;
}
