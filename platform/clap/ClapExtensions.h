#pragma once

// The CLAP extensions Korvel offers or asks its host for, each under its id: audio-ports,
// params, state (with the byte streams), latency, gui, timer-support and posix-fd-support. A
// plug-in's extension is what its get_extension returns, a host's what the host's returns.

#include "platform/clap/ClapProcess.h"

#include <cstdint>

extern "C" {

// ---- audio-ports ----

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

enum : std::uint32_t {
  CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
  CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
  CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

struct clap_audio_port_info {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  std::uint32_t flags;
  std::uint32_t channel_count;
  const char* port_type; // CLAP_PORT_MONO, CLAP_PORT_STEREO or null
  clap_id in_place_pair; // the port of the other direction that may share buffers
};

struct clap_plugin_audio_ports {
  // [main]
  std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  // [main]
  bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
              clap_audio_port_info* info);
};

// ---- params ----

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

enum : std::uint32_t {
  CLAP_PARAM_IS_STEPPED = 1u << 0,
  CLAP_PARAM_IS_PERIODIC = 1u << 1,
  CLAP_PARAM_IS_HIDDEN = 1u << 2,
  CLAP_PARAM_IS_READONLY = 1u << 3,
  CLAP_PARAM_IS_BYPASS = 1u << 4,
  CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
  CLAP_PARAM_IS_MODULATABLE = 1u << 10,
  CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
  CLAP_PARAM_IS_ENUM = 1u << 16,
};

// Values are plain (the parameter's own unit); a stepped parameter takes whole numbers.
struct clap_param_info {
  clap_id id;
  std::uint32_t flags;
  void* cookie;
  char name[CLAP_NAME_SIZE];
  char module[CLAP_PATH_SIZE]; // "Band/Sub": the host's folders for the parameter
  double min_value;
  double max_value;
  double default_value;
};

struct clap_plugin_params {
  // [main]
  std::uint32_t (*count)(const clap_plugin* plugin);
  // [main]
  bool (*get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* info);
  // [main]
  bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
  // [main]
  bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                        std::uint32_t out_buffer_capacity);
  // [main]
  bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* text,
                        double* out_value);
  // Events in and out while not processing. [audio] when active, else [main]; never during
  // process.
  void (*flush)(const clap_plugin* plugin, const clap_input_events* in,
                const clap_output_events* out);
};

// What a rescan asks the host to read again.
enum : std::uint32_t {
  CLAP_PARAM_RESCAN_VALUES = 1u << 0,
};

struct clap_host_params {
  // [main]
  void (*rescan)(const clap_host* host, std::uint32_t flags);
  // [main]
  void (*clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
  // Ask for a flush (or a process) to take the plug-in's output events. [thread-safe, not audio]
  void (*request_flush)(const clap_host* host);
};

// ---- state ----

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

// read: bytes read (0 at the end, -1 on error); may read fewer than asked.
struct clap_istream {
  void* ctx;
  std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};

// write: bytes written (-1 on error); may write fewer than given.
struct clap_ostream {
  void* ctx;
  std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};

struct clap_plugin_state {
  // [main]
  bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
  // [main]
  bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
  // The state changed since the last save or load. [main]
  void (*mark_dirty)(const clap_host* host);
};

// ---- latency ----

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency {
  // [main] Frames; read while the plug-in is active.
  std::uint32_t (*get)(const clap_plugin* plugin);
};

// ---- gui ----

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
// Embedding into an X11 window; sizes are in physical pixels.
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";

struct clap_window {
  const char* api;
  union {
    void* cocoa;
    unsigned long x11;
    void* win32;
    void* ptr;
  };
};

struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  std::uint32_t aspect_ratio_width;
  std::uint32_t aspect_ratio_height;
};

// Every call is [main].
struct clap_plugin_gui {
  bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
  bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
  bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
  void (*destroy)(const clap_plugin* plugin);
  // False when the plug-in ignores it (it reads the screen's density itself).
  bool (*set_scale)(const clap_plugin* plugin, double scale);
  bool (*get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
  bool (*can_resize)(const clap_plugin* plugin);
  bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
  // Turns the proposed size into the nearest the plug-in takes.
  bool (*adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
  bool (*set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
  bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
  bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
  void (*suggest_title)(const clap_plugin* plugin, const char* title);
  bool (*show)(const clap_plugin* plugin);
  bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
  // [main]
  void (*resize_hints_changed)(const clap_host* host);
  // The plug-in's own resize; true when the host will call set_size. [thread-safe, not audio]
  bool (*request_resize)(const clap_host* host, std::uint32_t width, std::uint32_t height);
  bool (*request_show)(const clap_host* host);
  bool (*request_hide)(const clap_host* host);
  void (*closed)(const clap_host* host, bool was_destroyed);
};

// ---- timer-support ----

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support {
  // [main]
  void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
  // [main]
  bool (*register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
  // [main]
  bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

// ---- posix-fd-support ----

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

enum : std::uint32_t {
  CLAP_POSIX_FD_READ = 1u << 0,
  CLAP_POSIX_FD_WRITE = 1u << 1,
  CLAP_POSIX_FD_ERROR = 1u << 2,
};

struct clap_plugin_posix_fd_support {
  // [main]
  void (*on_fd)(const clap_plugin* plugin, int fd, std::uint32_t flags);
};

struct clap_host_posix_fd_support {
  // [main]
  bool (*register_fd)(const clap_host* host, int fd, std::uint32_t flags);
  // [main]
  bool (*modify_fd)(const clap_host* host, int fd, std::uint32_t flags);
  // [main]
  bool (*unregister_fd)(const clap_host* host, int fd);
};

} // extern "C"
