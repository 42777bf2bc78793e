#include "host/PluginModule.h"

#include <dlfcn.h>

namespace {

template <typename Proc>
bool Find(void* handle, const char* name, Proc& out, std::string& error) {
  out = reinterpret_cast<Proc>(dlsym(handle, name));
  if (!out) error = std::string("the module does not export ") + name;
  return out != nullptr;
}

} // namespace

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
  return Load(path, Options{}, error);
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, const Options& options,
                                                 std::string& error) {
  std::unique_ptr<PluginModule> module(new PluginModule);
  // A bare file name would make dlopen search the library path instead of the current folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  module->handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->handle) {
    const char* reason = dlerror();
    error = "cannot load the plug-in module " + path + ": " + (reason ? reason : "unknown error");
    return nullptr;
  }
  void* h = module->handle;
  if (!Find(h, "ACFRegisterPlugin", module->registerPlugin, error) ||
      !Find(h, "ACFRegisterComponent", module->registerComponent, error) ||
      !Find(h, "ACFGetClassFactory", module->getClassFactory, error) ||
      !Find(h, "ACFCanUnloadNow", module->canUnloadNow, error) ||
      !Find(h, "ACFStartup", module->startup, error) ||
      !Find(h, "ACFShutdown", module->shutdown, error) ||
      !Find(h, "ACFGetSDKVersion", module->getSdkVersion, error)) {
    error = path + ": " + error;
    return nullptr;
  }

  module->services = std::make_unique<HostServices>(options.quiet);
  module->services->SetWindowSystem(options.windowSystem);
  module->collection = std::make_unique<HostCollection>(module->services.get());
  module->collection->FailAddName(options.failAddName);
  if (module->startup(module->services.get()) != AAX_SUCCESS) {
    error = path + ": the module did not start";
    return nullptr;
  }
  void* definition = nullptr;
  module->registration = module->registerPlugin(module->collection.get(), &definition);
  if (module->registration != AAX_SUCCESS && !options.failAddName) {
    error = path + ": the module failed to register (result " +
            std::to_string(module->registration) + ")";
    return nullptr;
  }
  if (!options.failAddName && !module->Effect()) {
    error = path + ": the module registered no effect";
    return nullptr;
  }
  return module;
}

PluginModule::~PluginModule() {
  if (!handle) return;
  if (shutdown) shutdown(services.get());
  // The module stays mapped for the rest of the process, as hosts keep their plug-in modules:
  // handlers a module registers with the C and C++ runtimes (exit handlers, thread-local
  // destructors, library caches it filled) may run after the last instance is gone, and would
  // jump into unmapped code if it were unloaded.
}

const HostEffectDescriptor* PluginModule::Effect() const {
  if (!collection || collection->Effects().empty()) return nullptr;
  return collection->Effects().front().descriptor;
}

const HostComponentDescriptor* PluginModule::ComponentFor(int channels) const {
  const HostEffectDescriptor* effect = Effect();
  if (!effect) return nullptr;
  for (const HostComponentDescriptor* component : effect->Components())
    if (component->InputChannels() == channels) return component;
  return nullptr;
}
