#pragma once

// The CLAP interface's core, as Korvel uses it: the version, the module entry, the plug-in
// factory with its descriptors, the plug-in and the host. Plain C structures with the field
// order and types of the published interface, so a CLAP host and our module meet on the same
// memory; only what is used is declared.
//
// Thread rules of the interface: [main] calls come on the host's main thread, [audio] calls on
// its audio thread (never two at once for one plug-in), [thread-safe] calls on any thread.

#include <cstdint>

extern "C" {

using clap_id = std::uint32_t;
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Fixed text sizes, terminating zero included.
inline constexpr std::uint32_t CLAP_NAME_SIZE = 256;
inline constexpr std::uint32_t CLAP_PATH_SIZE = 1024;

struct clap_version {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t revision;
};

// The interface version this module is written against. A host loads a module whose major
// version is 1 or later.
inline constexpr clap_version CLAP_VERSION{1, 2, 0};

inline constexpr bool clap_version_is_compatible(clap_version v) {
  return v.major >= 1;
}

struct clap_host {
  clap_version clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // [thread-safe] Null when the host has no extension of that id.
  const void* (*get_extension)(const clap_host* host, const char* extension_id);
  // [thread-safe] Deactivate and activate again.
  void (*request_restart)(const clap_host* host);
  // [thread-safe] Activate and start processing.
  void (*request_process)(const clap_host* host);
  // [thread-safe] Call on_main_thread soon.
  void (*request_callback)(const clap_host* host);
};

struct clap_plugin_descriptor {
  clap_version clap_version;
  const char* id; // reverse domain name, never changes
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  const char* const* features; // null-terminated list
};

struct clap_process;

struct clap_plugin {
  const clap_plugin_descriptor* desc;
  void* plugin_data; // the plug-in's own
  // [main] Once, after creation; false: the host destroys the plug-in.
  bool (*init)(const clap_plugin* plugin);
  // [main] Deactivated first by the host.
  void (*destroy)(const clap_plugin* plugin);
  // [main] The rate and the frame counts every process call stays within.
  bool (*activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                   std::uint32_t max_frames_count);
  // [main]
  void (*deactivate)(const clap_plugin* plugin);
  // [audio]
  bool (*start_processing)(const clap_plugin* plugin);
  // [audio]
  void (*stop_processing)(const clap_plugin* plugin);
  // [audio] Clears buffers and tails.
  void (*reset)(const clap_plugin* plugin);
  // [audio]
  std::int32_t (*process)(const clap_plugin* plugin, const clap_process* process);
  // [thread-safe] Null for an extension the plug-in lacks.
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);
  // [main] After the plug-in's request_callback.
  void (*on_main_thread)(const clap_plugin* plugin);
};

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory {
  // [thread-safe]
  std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
  // [thread-safe] Null for an index out of range.
  const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                         std::uint32_t index);
  // [main] Null for an unknown id; the plug-in is not initialised yet.
  const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                      const char* plugin_id);
};

// The one symbol a module exports, named clap_entry.
struct clap_plugin_entry {
  clap_version clap_version;
  // [main] Once, before anything else; `plugin_path` is the module's file.
  bool (*init)(const char* plugin_path);
  // [main] Once, after everything else.
  void (*deinit)();
  // [thread-safe] Null for an unknown factory id.
  const void* (*get_factory)(const char* factory_id);
};

} // extern "C"
