/*
 * Plays the host's side of CLAP for the tests: it loads a plug-in library, creates plug-ins from
 * its factory, and drives them with events, audio blocks and state streams. Control passes through
 * C function tables whose context pointer leads back to the C++ object, so those objects have to
 * stay at their address while a plug-in can call them. Callbacks from the plug-in are mostly just
 * counted or recorded in the host object, where tests read them. A plug-in needs its host and its
 * module for as long as it lives, and has to be activated before audio is processed.
 */
#include "ClapTestHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace korvel::test {

// Turns the tests' short events into full CLAP parameter events and exposes them through `list`.
InputEvents::InputEvents(const std::vector<ParamEvent>& source) {
  for (const ParamEvent& e : source) {
    clap_event_param_value event{};
    event.header = {sizeof event, e.frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = e.id;
    // In CLAP, -1 for note, port, channel and key is a wildcard, so the value addresses the
    // parameter as a whole and not a single voice.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = e.value;
    events.push_back(event);
  }
  // CLAP wants input events in time order. The sort is stable so that two events for one parameter
  // at the same frame keep the caller's order and the later one still wins.
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.header.time < b.header.time; });
  // `list` keeps `this` as its context, so it is valid only while this object lives and is not
  // moved.
  list = {this, &InputEvents::Size, &InputEvents::Get};
}

std::uint32_t InputEvents::Size(const clap_input_events* list) {
  return static_cast<std::uint32_t>(static_cast<const InputEvents*>(list->ctx)->events.size());
}

// The pointer leads into `events`, which is not changed after construction, so it stays good while
// the object lives. An index past the end gives null.
const clap_event_header* InputEvents::Get(const clap_input_events* list, std::uint32_t index) {
  const auto& events = static_cast<const InputEvents*>(list->ctx)->events;
  return index < events.size() ? &events[index].header : nullptr;
}

OutputEvents::OutputEvents() {
  list = {this, &OutputEvents::TryPush};
}

bool OutputEvents::TryPush(const clap_output_events* list, const clap_event_header* event) {
  auto* self = static_cast<OutputEvents*>(list->ctx);
  // Setting `full` lets a test play a host whose queue has no room: the event is refused and not
  // recorded.
  if (self->full) return false;
  EXPECT_EQ(event->space_id, CLAP_CORE_EVENT_SPACE_ID);
  HostEvent recorded{event->type, CLAP_INVALID_ID, 0.0};
  if (event->type == CLAP_EVENT_PARAM_VALUE) {
    EXPECT_EQ(event->size, sizeof(clap_event_param_value));
    const auto* value = reinterpret_cast<const clap_event_param_value*>(event);
    recorded.id = value->param_id;
    recorded.value = value->value;
  } else {
    // Whatever is not a value event is read as a gesture, whose begin and end share one struct.
    // The size check makes another kind of event fail the test if its size differs.
    EXPECT_EQ(event->size, sizeof(clap_event_param_gesture));
    recorded.id = reinterpret_cast<const clap_event_param_gesture*>(event)->param_id;
  }
  self->events.push_back(recorded);
  return true;
}

// Opens the library, then its entry, then the factory. On failure the half-built module is
// destroyed on return, so its destructor undoes just the steps that succeeded.
std::unique_ptr<ClapTestModule> ClapTestModule::Load(const std::string& path, std::string& error) {
  std::unique_ptr<ClapTestModule> module(new ClapTestModule());
  // RTLD_NOW resolves undefined functions here, so a missing one is reported as a load error and
  // not in the middle of a test. RTLD_LOCAL keeps the library's symbols from serving libraries
  // loaded later.
  module->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->library) {
    error = dlerror();
    return nullptr;
  }
  module->entry = static_cast<const clap_plugin_entry*>(dlsym(module->library, "clap_entry"));
  if (!module->entry) {
    error = "no clap_entry in " + path;
    return nullptr;
  }
  if (!clap_version_is_compatible(module->entry->clap_version) ||
      !module->entry->init(path.c_str())) {
    // Clearing the entry stops the destructor from calling deinit, which must not follow an init
    // that was refused or never made.
    module->entry = nullptr;
    error = "clap_entry refused to start";
    return nullptr;
  }
  module->factory =
      static_cast<const clap_plugin_factory*>(module->entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!module->factory) error = "no plug-in factory";
  return module->factory ? std::move(module) : nullptr;
}

ClapTestModule::~ClapTestModule() {
  // deinit is code inside the library, so it has to run before dlclose. Plug-ins made from this
  // module have to be destroyed earlier still.
  if (entry) entry->deinit();
  if (library) dlclose(library);
}

ClapTestHost::ClapTestHost() {
  // host_data holds `this`, which is how Of finds the object again. The last three callbacks, for
  // restart, process and main-thread requests, do nothing, so a test that needs one has to act
  // itself.
  host = {CLAP_VERSION,
          this,
          "Korvel Test Host",
          "Pellwick",
          "",
          "1.0",
          &GetExtension,
          [](const clap_host*) {},
          [](const clap_host*) {},
          [](const clap_host*) {}};
}

ClapTestHost& ClapTestHost::Of(const clap_host* host) {
  return *static_cast<ClapTestHost*>(host->host_data);
}

// The tables are static and shared by all test hosts. Their lambdas capture nothing, as C function
// pointers require, and reach the right host through the pointer the plug-in passes in.
const void* ClapTestHost::GetExtension(const clap_host* host, const char* id) {
  static const clap_host_params params{[](const clap_host* h, std::uint32_t flags) {
                                         // `flags` is a bit mask, so a rescan that asks for values
                                         // together with something else still counts, and one
                                         // without the values bit does not.
                                         if (flags & CLAP_PARAM_RESCAN_VALUES) Of(h).valueRescans++;
                                       },
                                       [](const clap_host*, clap_id, std::uint32_t) {},
                                       [](const clap_host* h) { Of(h).flushRequests++; }};
  static const clap_host_state state{[](const clap_host* h) { Of(h).dirtyMarks++; }};
  static const clap_host_gui gui{[](const clap_host*) {},
                                 [](const clap_host* h, std::uint32_t w, std::uint32_t height) {
                                   Of(h).resizeRequests.emplace_back(w, height);
                                   return true;
                                 },
                                 [](const clap_host*) { return true; },
                                 [](const clap_host*) { return true; },
                                 [](const clap_host* h, bool) { Of(h).closedCalls++; }};
  static const clap_host_timer_support timers{
      [](const clap_host* h, std::uint32_t period, clap_id* id) {
        ClapTestHost& self = Of(h);
        *id = self.nextTimer++;
        // Ids come from a counter and are not reused after a timer is removed. Only the period is
        // stored: no clock runs here, so a timer fires only if a test calls the plug-in.
        self.timers[*id] = period;
        return true;
      },
      [](const clap_host* h, clap_id id) { return Of(h).timers.erase(id) == 1; }};
  static const clap_host_posix_fd_support fds{
      [](const clap_host* h, int fd, std::uint32_t flags) {
        // emplace does not replace an entry, so registering a descriptor twice returns false and
        // keeps the first flags. Changing or removing an unknown descriptor returns false as well.
        return Of(h).fds.emplace(fd, flags).second;
      },
      [](const clap_host* h, int fd, std::uint32_t flags) {
        auto found = Of(h).fds.find(fd);
        if (found == Of(h).fds.end()) return false;
        found->second = flags;
        return true;
      },
      [](const clap_host* h, int fd) { return Of(h).fds.erase(fd) == 1; }};

  const ClapTestHost& self = Of(host);
  // The withheld list is checked before the supported ids, so a test can play a host that lacks an
  // extension this one has.
  if (!id || std::find(self.withheld.begin(), self.withheld.end(), id) != self.withheld.end())
    return nullptr;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &fds;
  return nullptr;
}

std::unique_ptr<ClapTestPlugin> ClapTestPlugin::Create(const ClapTestModule& module,
                                                       ClapTestHost& host, const char* id,
                                                       std::string& error) {
  std::unique_ptr<ClapTestPlugin> made(new ClapTestPlugin());
  made->plugin = module.Factory()->create_plugin(module.Factory(), host.Host(), id);
  if (!made->plugin) {
    error = std::string("the factory made no ") + id;
    return nullptr;
  }
  // When init fails the plug-in object still exists, and the destructor of `made` destroys it.
  if (!made->plugin->init(made->plugin)) {
    error = std::string(id) + " did not initialise";
    return nullptr;
  }
  return made;
}

ClapTestPlugin::~ClapTestPlugin() {
  if (!plugin) return;
  // CLAP allows destroy only on a deactivated plug-in, hence the order.
  Deactivate();
  plugin->destroy(plugin);
}

// Asks for input port 0 only. Callers use the count for the output buffer too, so the main input
// and output are taken to have the same width. No port means 0.
int ClapTestPlugin::Channels() const {
  const auto* ports = Extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  clap_audio_port_info info{};
  if (!ports || !ports->get(plugin, 0, true, &info)) return 0;
  return static_cast<int>(info.channel_count);
}

bool ClapTestPlugin::Activate(double rate, std::uint32_t minFrames, std::uint32_t frames) {
  // A second activation is legal only after a deactivation, so this also serves to change the rate
  // or block size of a running plug-in. It does nothing on an inactive one.
  Deactivate();
  active = plugin->activate(plugin, rate, minFrames, frames);
  if (active) {
    maxFrames = frames;
    active = plugin->start_processing(plugin);
  }
  return active;
}

void ClapTestPlugin::Deactivate() {
  if (!active) return;
  // The reverse of Activate: processing stops before the plug-in is deactivated.
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  active = false;
}

// Makes a single process call and hands back the plug-in's raw status, so tests can use unusual
// buffers or sizes. Event frames are relative to this block and are passed on unchanged.
std::int32_t ClapTestPlugin::Process(const float* const* in, float* const* out,
                                     std::uint32_t frames, const std::vector<ParamEvent>& events,
                                     OutputEvents* toHost) {
  const auto channels = static_cast<std::uint32_t>(Channels());
  clap_audio_buffer input{const_cast<float**>(in), nullptr, channels, 0, 0};
  clap_audio_buffer output{const_cast<float**>(out), nullptr, channels, 0, 0};
  InputEvents inEvents(events);
  OutputEvents ignored;
  const clap_process process{-1,     frames,          nullptr,
                             &input, &output,         1,
                             1,      inEvents.List(), toHost ? toHost->List() : ignored.List()};
  return plugin->process(plugin, &process);
}

// Cuts the audio into blocks, using the sizes in turn and starting again when they run out: 4800
// frames with {512} give nine blocks of 512 and a last one of 192. `blocks` must not be empty and
// needs a size above zero, or the loop cannot advance.
void ClapTestPlugin::RunBlocks(
    std::size_t frames, const std::vector<int>& blocks, const std::vector<ParamEvent>& events,
    const std::function<void(std::size_t, clap_audio_buffer&, clap_audio_buffer&)>& bind) {
  std::size_t start = 0;
  for (std::size_t b = 0; start < frames; ++b) {
    const auto length =
        std::min<std::size_t>(static_cast<std::size_t>(blocks[b % blocks.size()]), frames - start);
    std::vector<ParamEvent> blockEvents;
    // Event frames count from the start of the render and are shifted to the block: with blocks of
    // 512, an event at frame 700 reaches the second block at frame 188.
    for (const ParamEvent& e : events)
      if (e.frame >= start && (e.frame < start + length || (start == 0 && length == 0)))
        blockEvents.push_back({static_cast<std::uint32_t>(e.frame - start), e.id, e.value});
    clap_audio_buffer in{nullptr, nullptr, static_cast<std::uint32_t>(Channels()), 0, 0};
    clap_audio_buffer out = in;
    // The caller points the buffers at this block's samples. It fills data32 or data64, and that
    // choice sets the sample format the plug-in sees.
    bind(start, in, out);
    InputEvents inEvents(blockEvents);
    OutputEvents outEvents;
    const clap_process process{-1,
                               static_cast<std::uint32_t>(length),
                               nullptr,
                               &in,
                               &out,
                               1,
                               1,
                               inEvents.List(),
                               outEvents.List()};
    EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE);
    start += length;
  }
}

Audio ClapTestPlugin::Render(const Audio& input, const std::vector<int>& blocks,
                             const RenderOptions& options) {
  const std::size_t channels = input.size();
  const std::size_t frames = input[0].size();
  // The wide path widens the input to double, which is exact, renders in 64 bits and rounds only
  // the result back to float.
  if (options.wide) {
    WideAudio wide(channels);
    for (std::size_t c = 0; c < channels; ++c)
      wide[c].assign(input[c].begin(), input[c].end());
    const WideAudio rendered = RenderWide(wide, blocks, options);
    Audio output(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
      for (std::size_t s = 0; s < frames; ++s)
        output[c][s] = static_cast<float>(rendered[c][s]);
    return output;
  }
  // In place, the output starts as a copy of the input and both buffers point into it, so the
  // caller's input stays untouched.
  Audio output = options.inPlace ? input : Audio(channels, std::vector<float>(frames));
  std::vector<float*> in32(channels), out32(channels);
  RunBlocks(frames, blocks, options.events,
            [&](std::size_t start, clap_audio_buffer& in, clap_audio_buffer& out) {
              for (std::size_t c = 0; c < channels; ++c) {
                // CLAP's buffers hold non-const pointers even for input, hence the cast.
                in32[c] = const_cast<float*>(options.inPlace ? output[c].data() + start
                                                             : input[c].data() + start);
                out32[c] = output[c].data() + start;
              }
              in.data32 = in32.data();
              out.data32 = out32.data();
            });
  return output;
}

WideAudio ClapTestPlugin::RenderWide(const WideAudio& input, const std::vector<int>& blocks,
                                     const RenderOptions& options) {
  const std::size_t channels = input.size();
  // In-place rendering overwrites this copy, which is then the result. Otherwise the result is in
  // wideOut.
  WideAudio wideIn = input;
  WideAudio wideOut(channels, std::vector<double>(input[0].size()));
  std::vector<double*> in64(channels), out64(channels);
  RunBlocks(input[0].size(), blocks, options.events,
            [&](std::size_t start, clap_audio_buffer& in, clap_audio_buffer& out) {
              for (std::size_t c = 0; c < channels; ++c) {
                in64[c] = wideIn[c].data() + start;
                out64[c] = options.inPlace ? in64[c] : wideOut[c].data() + start;
              }
              in.data64 = in64.data();
              out.data64 = out64.data();
            });
  return options.inPlace ? wideIn : wideOut;
}

// Passes parameter changes without any audio and returns what the plug-in sent back. There is no
// block here, so of the event frames only their order matters.
std::vector<HostEvent> ClapTestPlugin::Flush(const std::vector<ParamEvent>& events) {
  const auto* params = Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  InputEvents in(events);
  OutputEvents out;
  params->flush(plugin, in.List(), out.List());
  return out.events;
}

double ClapTestPlugin::Value(clap_id id) const {
  const auto* params = Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  // The starting value is far outside any plausible range, so a failed read cannot pass for a real
  // setting.
  double value = -1e300;
  EXPECT_TRUE(params->get_value(plugin, id, &value)) << id;
  return value;
}

namespace {

struct WriteStream {
  std::vector<std::uint8_t>* bytes;
  std::size_t piece;
};

// `position` is the reader's place between calls. As in WriteStream, a `piece` of 0 sets no limit.
struct ReadStream {
  const std::vector<std::uint8_t>* bytes;
  std::size_t piece;
  std::size_t position = 0;
};

} // namespace

bool ClapTestPlugin::Save(std::vector<std::uint8_t>& bytes, std::size_t piece) const {
  bytes.clear();
  WriteStream target{&bytes, piece};
  const clap_ostream stream{
      &target, [](const clap_ostream* s, const void* data, std::uint64_t size) -> std::int64_t {
        auto* t = static_cast<WriteStream*>(s->ctx);
        // The count returned may be less than the size offered. With a piece of 7, a 20-byte write
        // stores 7 bytes and the plug-in has to offer the other 13 again.
        const std::size_t n = t->piece ? std::min<std::uint64_t>(size, t->piece) : size;
        const auto* begin = static_cast<const std::uint8_t*>(data);
        t->bytes->insert(t->bytes->end(), begin, begin + n);
        return static_cast<std::int64_t>(n);
      }};
  return Extension<clap_plugin_state>(CLAP_EXT_STATE)->save(plugin, &stream);
}

bool ClapTestPlugin::Load(const std::vector<std::uint8_t>& bytes, std::size_t piece) const {
  ReadStream source{&bytes, piece};
  const clap_istream stream{
      &source, [](const clap_istream* s, void* data, std::uint64_t size) -> std::int64_t {
        auto* r = static_cast<ReadStream*>(s->ctx);
        // At the end of the bytes this gives 0, CLAP's sign for end of stream. Ten bytes in pieces
        // of 4 are read as 4, 4, 2 and then 0.
        std::size_t n = std::min<std::size_t>(size, r->bytes->size() - r->position);
        if (r->piece) n = std::min(n, r->piece);
        if (n > 0) std::memcpy(data, r->bytes->data() + r->position, n);
        r->position += n;
        return static_cast<std::int64_t>(n);
      }};
  return Extension<clap_plugin_state>(CLAP_EXT_STATE)->load(plugin, &stream);
}

} // namespace korvel::test
