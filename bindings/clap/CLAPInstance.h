#pragma once

#include "bindings/clap/IPlugCLAP.h"
#include "platform/clap/ClapPlugin.h"

#include <memory>

class CLAPEditor;

// One plug-in a CLAP host made: the clap_plugin table it calls, the binding's plug-in object
// and the open editor, if any. The table's plugin_data points back at the instance.
struct CLAPInstance {
  CLAPInstance(const clap_plugin_descriptor* descriptor, const clap_host* host, int channels,
               std::unique_ptr<IPlugCLAP> plug);
  ~CLAPInstance();
  CLAPInstance(const CLAPInstance&) = delete;
  CLAPInstance& operator=(const CLAPInstance&) = delete;

  static CLAPInstance* From(const clap_plugin* plugin) {
    return plugin ? static_cast<CLAPInstance*>(plugin->plugin_data) : nullptr;
  }

  clap_plugin plugin{};
  const clap_host* host = nullptr;
  int channels = 0;
  std::unique_ptr<IPlugCLAP> plug;
  std::unique_ptr<CLAPEditor> editor;
};

// The plug-in's extensions the instance's get_extension hands out (null for an unknown id).
// [thread-safe]
const void* CLAPPluginExtension(const char* id);
