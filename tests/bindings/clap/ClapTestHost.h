#pragma once

// A small CLAP host of the suite's own, written from the same declarations as the plug-in: it
// loads a .clap file, checks its entry, makes plug-ins from its factory and drives them as a
// host's main and audio threads would (activate, process with parameter events, flush, state,
// the editor's timers and descriptors), recording everything the plug-in asks of it.

#include "TestNoise.h"
#include "platform/clap/ClapExtensions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvel::test {

using Audio = std::vector<std::vector<float>>;
using WideAudio = std::vector<std::vector<double>>;

// A parameter's new plain value at a frame (of the whole render, or of one process call).
struct ParamEvent {
  std::uint32_t frame = 0;
  clap_id id = CLAP_INVALID_ID;
  double value = 0.0;
};

// An event the plug-in pushed to the host: its type, parameter and value (values only).
struct HostEvent {
  std::uint16_t type = 0;
  clap_id id = CLAP_INVALID_ID;
  double value = 0.0;
  bool operator==(const HostEvent&) const = default;
};

// The host's input list for one call: the events in time order.
class InputEvents {
public:
  explicit InputEvents(const std::vector<ParamEvent>& events);
  const clap_input_events* List() const { return &list; }

private:
  static std::uint32_t Size(const clap_input_events* list);
  static const clap_event_header* Get(const clap_input_events* list, std::uint32_t index);
  std::vector<clap_event_param_value> events;
  clap_input_events list{};
};

// The host's output list: keeps what the plug-in pushes; refuses everything while `full`.
class OutputEvents {
public:
  OutputEvents();
  const clap_output_events* List() const { return &list; }
  std::vector<HostEvent> events;
  bool full = false;

private:
  static bool TryPush(const clap_output_events* list, const clap_event_header* event);
  clap_output_events list{};
};

// The loaded file and its entry, initialised; deinit and dlclose when it goes.
class ClapTestModule {
public:
  static std::unique_ptr<ClapTestModule> Load(const std::string& path, std::string& error);
  ~ClapTestModule();
  const clap_plugin_entry& Entry() const { return *entry; }
  const clap_plugin_factory* Factory() const { return factory; }

private:
  ClapTestModule() = default;
  void* library = nullptr;
  const clap_plugin_entry* entry = nullptr;
  const clap_plugin_factory* factory = nullptr;
};

// The host side one plug-in talks to, with the extensions it offers and what it was asked.
class ClapTestHost {
public:
  ClapTestHost();
  const clap_host* Host() const { return &host; }

  // Extensions left out of get_extension (an id as the plug-in asks for it).
  std::vector<std::string> withheld;

  int flushRequests = 0;
  int valueRescans = 0;
  int dirtyMarks = 0;
  int closedCalls = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
  std::map<clap_id, std::uint32_t> timers; // id -> period
  std::map<int, std::uint32_t> fds;        // descriptor -> flags

private:
  static ClapTestHost& Of(const clap_host* host);
  static const void* GetExtension(const clap_host* host, const char* id);
  clap_host host{};
  clap_id nextTimer = 1;
};

// One plug-in made and initialised through the factory; destroyed (deactivated first) when it
// goes.
class ClapTestPlugin {
public:
  static std::unique_ptr<ClapTestPlugin> Create(const ClapTestModule& module, ClapTestHost& host,
                                                const char* id, std::string& error);
  ~ClapTestPlugin();

  const clap_plugin* Raw() const { return plugin; }
  template <typename T>
  const T* Extension(const char* id) const {
    return static_cast<const T*>(plugin->get_extension(plugin, id));
  }
  int Channels() const;

  bool Activate(double rate, std::uint32_t minFrames = 1, std::uint32_t maxFrames = 4096);
  void Deactivate();

  struct RenderOptions {
    bool inPlace = false;
    bool wide = false; // 64-bit buffers
    // Frames of the whole render; each goes to the call holding its frame, at its offset there.
    std::vector<ParamEvent> events;
  };
  // `input` in calls of the given lengths (repeated until the input is used up); the output.
  Audio Render(const Audio& input, const std::vector<int>& blocks, const RenderOptions& options);
  Audio Render(const Audio& input, const std::vector<int>& blocks) {
    return Render(input, blocks, RenderOptions{});
  }
  // The same over the host's own 64-bit buffers (options.wide is implied).
  WideAudio RenderWide(const WideAudio& input, const std::vector<int>& blocks,
                       const RenderOptions& options);
  // One process call over the host's own float buffers.
  std::int32_t Process(const float* const* in, float* const* out, std::uint32_t frames,
                       const std::vector<ParamEvent>& events, OutputEvents* toHost = nullptr);

  // The params extension's flush, outside processing; what the plug-in pushed.
  std::vector<HostEvent> Flush(const std::vector<ParamEvent>& events);
  double Value(clap_id id) const;
  // The state as saved through a stream taking `piece` bytes per write (0: all it is given).
  bool Save(std::vector<std::uint8_t>& bytes, std::size_t piece = 0) const;
  // Loading through a stream giving `piece` bytes per read.
  bool Load(const std::vector<std::uint8_t>& bytes, std::size_t piece = 0) const;

private:
  ClapTestPlugin() = default;
  // Process calls over `frames` frames in blocks of the given lengths, each with the events of
  // its frames; `bind` gives the call starting at a frame its buffers.
  void
  RunBlocks(std::size_t frames, const std::vector<int>& blocks,
            const std::vector<ParamEvent>& events,
            const std::function<void(std::size_t, clap_audio_buffer&, clap_audio_buffer&)>& bind);
  const clap_plugin* plugin = nullptr;
  bool active = false;
  std::uint32_t maxFrames = 0;
};

} // namespace korvel::test
