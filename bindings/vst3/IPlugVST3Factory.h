#pragma once

#include "IPlug/PluginDescription.h"
#include "platform/vst3/Vst3Factory.h"

#include <array>

// The module's class factory, in all three forms: the two audio effects (stereo, then mono) and
// their edit controllers, named, categorised and versioned from the plug-in's description. A
// controller class makes the same kind of object as its effect (the object answers both), for
// hosts that make the controller apart. The host's context is received and not needed. One
// factory lives as long as the module; its reference count does not end it.
class IPlugVST3Factory final : public vst3::IPluginFactory3 {
public:
  // The SDK version the classes announce.
  static constexpr const char* kSdkVersion = "VST 3.7.0";
  static constexpr int kClassCount = 4;

  explicit IPlugVST3Factory(const PluginDescription& info);

  vst3::tresult queryInterface(const vst3::TUID iid, void** object) override;
  vst3::uint32 addRef() override { return 1; }
  vst3::uint32 release() override { return 1; }

  vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
  vst3::int32 countClasses() override { return kClassCount; }
  vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override;
  // An instance of class `cid` answering `iid`; kNoInterface for an unknown class or interface,
  // kResultFalse when the plug-in cannot be made.
  vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** object) override;
  vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override;
  vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) override;
  vst3::tresult setHostContext(vst3::FUnknown*) override { return vst3::kResultOk; }

private:
  struct ClassEntry {
    vst3::Uid cid;
    vst3::Uid controller;
    const char* name;
    const char* category;
    const char* subCategories;
    int channels;
  };

  const PluginDescription& info;
  std::array<ClassEntry, kClassCount> classes;
};
