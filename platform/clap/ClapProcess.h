#pragma once

// The CLAP interface's processing call: audio buffers (32 or 64-bit), the events Korvel reads
// and writes (parameter values, gesture begin and end) and the event lists of one block.

#include "platform/clap/ClapPlugin.h"

#include <cstdint>

extern "C" {

// One port's channels for a block: data32 or data64 is set, per the port's sample size.
struct clap_audio_buffer {
  float** data32;
  double** data64;
  std::uint32_t channel_count;
  std::uint32_t latency;
  std::uint64_t constant_mask; // bit c: every sample of channel c is the same
};

struct clap_event_header {
  std::uint32_t size; // of the whole event, header included
  std::uint32_t time; // frame in the block
  std::uint16_t space_id;
  std::uint16_t type;
  std::uint32_t flags;
};

inline constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum : std::uint16_t {
  CLAP_EVENT_PARAM_VALUE = 5,
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
  CLAP_EVENT_PARAM_GESTURE_END = 8,
};

enum : std::uint32_t {
  CLAP_EVENT_IS_LIVE = 1u << 0,
  CLAP_EVENT_DONT_RECORD = 1u << 1,
};

// A parameter's new plain value. -1 in note_id, port_index, channel and key: all of them.
struct clap_event_param_value {
  clap_event_header header;
  clap_id param_id;
  void* cookie;
  std::int32_t note_id;
  std::int16_t port_index;
  std::int16_t channel;
  std::int16_t key;
  double value;
};

struct clap_event_param_gesture {
  clap_event_header header;
  clap_id param_id;
};

// The host's events for a block, sorted by time.
struct clap_input_events {
  void* ctx;
  std::uint32_t (*size)(const clap_input_events* list);
  const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
};

// Events from the plug-in; try_push copies the event and is false when the host cannot take it.
struct clap_output_events {
  void* ctx;
  bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

struct clap_event_transport;

struct clap_process {
  std::int64_t steady_time; // -1 when the host has none
  std::uint32_t frames_count;
  const clap_event_transport* transport; // null when the host has none
  const clap_audio_buffer* audio_inputs;
  clap_audio_buffer* audio_outputs;
  std::uint32_t audio_inputs_count;
  std::uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};

enum : std::int32_t {
  CLAP_PROCESS_ERROR = 0,
  CLAP_PROCESS_CONTINUE = 1,
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
  CLAP_PROCESS_TAIL = 3,
  CLAP_PROCESS_SLEEP = 4,
};

} // extern "C"
