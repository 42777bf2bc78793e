#pragma once

#include "host/HostDescription.h"
#include "host/HostServices.h"
#include "platform/aax/AAX_Exports.h"

#include <memory>
#include <string>

// A plug-in module loaded the way a host loads it: dlopen, the exported entry points looked up
// by name, started with the host's services and registered into the host's collection.
class PluginModule {
public:
  struct Options {
    bool quiet = false;           // keep assertion reports off standard error
    bool failAddName = false;     // the collection refuses names (to see how the module copes)
    void* windowSystem = nullptr; // the korvel::window::WindowSystem editors open on, if any
  };

  // Null with a one-line reason in `error` when the module cannot be loaded, lacks an entry
  // point, or fails to register.
  static std::unique_ptr<PluginModule> Load(const std::string& path, std::string& error);
  static std::unique_ptr<PluginModule> Load(const std::string& path, const Options& options,
                                            std::string& error);
  // Shuts the module down (every instance must be gone by then); the code stays loaded.
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  const HostCollection& Collection() const { return *collection; }
  HostServices& Services() { return *services; }
  // The result ACFRegisterPlugin returned (0 when Load succeeded without failAddName).
  AAX_Result RegistrationResult() const { return registration; }
  // The first registered effect; null when there is none.
  const HostEffectDescriptor* Effect() const;
  // The component whose input count is `channels`, or null.
  const HostComponentDescriptor* ComponentFor(int channels) const;

  AAX_Result CanUnloadNow() const { return canUnloadNow(nullptr); }
  AAX_Result SdkVersion(std::uint64_t* version) const { return getSdkVersion(version); }
  AAX_Result RegisterComponent(void** out) const {
    return registerComponent(nullptr, nullptr, out);
  }
  AAX_Result GetClassFactory(void** out) const {
    return getClassFactory(nullptr, nullptr, nullptr, out);
  }

private:
  PluginModule() = default;

  void* handle = nullptr;
  std::unique_ptr<HostServices> services;
  std::unique_ptr<HostCollection> collection;
  AAX_Result registration = AAX_SUCCESS;
  ACFRegisterPluginProc registerPlugin = nullptr;
  ACFRegisterComponentProc registerComponent = nullptr;
  ACFGetClassFactoryProc getClassFactory = nullptr;
  ACFCanUnloadNowProc canUnloadNow = nullptr;
  ACFStartupProc startup = nullptr;
  ACFShutdownProc shutdown = nullptr;
  ACFGetSDKVersionProc getSdkVersion = nullptr;
};
