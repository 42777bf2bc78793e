#pragma once

// The module's class factory in its three forms: the first lists the vendor and the classes in
// 8-bit text, the second adds sub-categories, version and SDK version, the third gives the names
// in UTF-16 and receives the host's context.

#include "platform/vst3/Vst3Base.h"

namespace vst3 {

struct PFactoryInfo {
  enum Flags : int32 { kUnicode = 1 << 4 };
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

// Any number of instances of a class may exist.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
// Categories of the classes Korvel lists.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char* kVstComponentControllerClass = "Component Controller Class";
// Component flags: the processor and its controller may run on different computers.
inline constexpr uint32 kDistributable = 1 << 0;

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult createInstance(FIDString cid, FIDString iid, void** object) = 0;
  static constexpr Uid iid = Uid::FromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

protected:
  ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr Uid iid = Uid::FromWords(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

protected:
  ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult setHostContext(FUnknown* context) = 0;
  static constexpr Uid iid = Uid::FromWords(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

protected:
  ~IPluginFactory3() = default;
};

// The module's exported entry points.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();

} // namespace vst3
