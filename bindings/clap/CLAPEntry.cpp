// The module's exported entry: clap_entry with the plug-in factory, whose two descriptors (every
// channel first, then mono) come from the plug-in's description.

#include "IPlug/PluginEntry.h"
#include "bindings/clap/CLAPInstance.h"
#include "platform/clap/ClapPlugin.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The finished descriptor points into `features`, so a copied Variant would still refer to the
// original's list.
struct Variant {
  int channels;
  std::vector<const char*> features;
  clap_plugin_descriptor descriptor;
};

// The descriptor's feature list is left null here; Variants fills it in once the vectors have
// their final place. `idIndex` is unchecked: Variants passes 0 for two channels and 1 for mono.
Variant MakeVariant(int channels, int idIndex, const char* name) {
  const PluginDescription& info = PluginInfo();
  Variant v{channels, {}, {}};
  for (const char* const* f = info.clap.features; f && *f; ++f)
    v.features.push_back(*f);
  v.features.push_back(channels == 2 ? "stereo" : "mono");
  // Readers of the list stop at this null entry.
  v.features.push_back(nullptr);
  v.descriptor = clap_plugin_descriptor{CLAP_VERSION,
                                        info.clap.ids[static_cast<std::size_t>(idIndex)],
                                        name,
                                        info.maker,
                                        info.makerUrl,
                                        "",
                                        "",
                                        info.versionText,
                                        "",
                                        nullptr};
  return v;
}

// Built on the first call and kept for the life of the module, so descriptor addresses can go to
// the host and to instances. The order fixes the factory's indexes: 0 has two channels, 1 has one.
const std::array<Variant, 2>& Variants() {
  static std::array<Variant, 2> variants = [] {
    const PluginDescription& info = PluginInfo();
    std::array<Variant, 2> v{MakeVariant(2, 0, info.name), MakeVariant(1, 1, info.monoName)};
    // The lists stay where they are from here on.
    for (Variant& each : v)
      each.descriptor.features = each.features.data();
    return v;
  }();
  return variants;
}

std::uint32_t PluginCount(const clap_plugin_factory*) {
  return static_cast<std::uint32_t>(Variants().size());
}

const clap_plugin_descriptor* PluginDescriptor(const clap_plugin_factory*, std::uint32_t index) {
  return index < Variants().size() ? &Variants()[index].descriptor : nullptr;
}

// The id picks the variant and with it the channel count; an unknown id falls out of the loop to
// null.
const clap_plugin* CreatePlugin(const clap_plugin_factory*, const clap_host* host, const char* id) {
  if (!host || !id || !clap_version_is_compatible(host->clap_version)) return nullptr;
  for (const Variant& v : Variants()) {
    if (std::strcmp(id, v.descriptor.id) != 0) continue;
    try {
      std::unique_ptr<IPlugCLAP> plug(MakeCLAPPlug());
      if (!plug) return nullptr;
      auto* instance = new CLAPInstance(&v.descriptor, host, v.channels, std::move(plug));
      // The host gets the C struct inside the instance, and its destroy call deletes the whole
      // instance.
      return &instance->plugin;
    } catch (...) {
      // Nothing may leave through the C interface; the host sees no plug-in.
      return nullptr;
    }
  }
  return nullptr;
}

bool EntryInit(const char*) {
  // The descriptors are made once, here, on the host's main thread.
  Variants();
  return true;
}

// Nothing to undo here: the descriptors are static and go with the module.
void EntryDeinit() {}

const void* GetFactory(const char* id) {
  static const clap_plugin_factory factory{PluginCount, PluginDescriptor, CreatePlugin};
  return id && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default")))
const clap_plugin_entry clap_entry{CLAP_VERSION, EntryInit, EntryDeinit, GetFactory};
