// peers_bench: Korvel's LV2 build beside the plug-ins a user would pick instead, each
// loaded through lilv and run on the same 60 s stereo signal at 48 kHz in blocks of 512
// frames, with every control at its default value. Google Benchmark times each plug-in
// (5 repetitions unless told otherwise, the plug-ins' repetitions interleaved in random order,
// so a change in the shared machine's load falls on all of them alike); then many instances of Korvel, x42 fil4 and Calf's
// equaliser take turns at 64-frame blocks on one core, which tells how many fit in 70 % of
// it. The tables (nanoseconds per frame, minimum, median and maximum of the repetitions,
// realtime factors, instances per core, with the processor, the pinning and the date) follow
// the report and are written to TABLE.
//
// usage: peers_bench [--lv2-path PATH] [--bundle DIR]... [--table TABLE]
//                    [URI[=NAME] [--set SYMBOL=VALUE]...]... [--benchmark_... flags]
//   Without URIs it runs Korvel and the Debian peers, at their defaults and, for the
//   equalisers whose defaults leave the bands off, with bands switched on. --set gives
//   the control port SYMBOL of the plug-in named before it a value. lilv looks for
//   bundles in PATH (default: $LV2_PATH, or its own default folders) and loads each DIR
//   as well (default: Korvel.lv2 in the build folder, when it is there). TABLE defaults to
//   bench/peers/results.md in the source folder. A mono plug-in takes the left channel.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef KORVEL_BUILD_DIR
#define KORVEL_BUILD_DIR "build"
#endif
#ifndef KORVEL_SOURCE_DIR
#define KORVEL_SOURCE_DIR "."
#endif
#include <ctime>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// The many-instances run: blocks of kSmallBlock frames, each instance in turn.
constexpr int kSmallBlock = 64;
constexpr int kManyInstances = 32;
constexpr int kManyBlocks = 3000; // per instance: 4 s of audio
constexpr double kCoreShare = 0.7;
// 2,880,000 frames, which is exactly 5625 blocks of kBlock, so a timed pass has no short block at
// its end.
constexpr int kSignalFrames = 60 * 48000;
constexpr int kWarmUpFrames = 48000;
constexpr uint32_t kAtomCapacity = 65536;

struct Setting {
  std::string symbol;
  float value;
};

// The name doubles as the benchmark's name and as the key under which TableReporter keeps the
// figures, so the default names all differ, even where the URI is the same.
struct Peer {
  std::string uri, name;
  std::vector<Setting> settings;
};

const char* const kCalfEq5 = "http://calf.sourceforge.net/plugins/Equalizer5Band";
const char* const kLspX16 = "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo";

// fil4's sections are all on at 0 dB by default; Calf's and LSP's bands are off, so they
// run once as they come and once with bands on (LSP's filter type 1 is a bell). Korvel
// runs once more with engine_bench's boost_cut_soft_tran settings.
const Peer kDefaultPeers[] = {
    {"urn:pellwick:korvel", "Korvel", {}},
    {"urn:pellwick:korvel:mono", "Korvel mono", {}},
    {"urn:pellwick:korvel",
     "Korvel, bands boosted and cut, Soft Tran 1",
     {{"drive", 6},
      {"low_shelf_gain", 9},
      {"mid_gain", -7.5f},
      {"high_shelf_gain", 10},
      {"high_pass_freq", 80},
      {"soft_tran", 1}}},
    {"http://gareus.org/oss/lv2/fil4#stereo", "x42 fil4 (stereo)", {}},
    {kCalfEq5, "Calf Equalizer 5 band", {}},
    {kCalfEq5,
     "Calf Equalizer 5 band, all bands on",
     {{"ls_active", 1}, {"hs_active", 1}, {"p1_active", 1}, {"p2_active", 1}, {"p3_active", 1}}},
    {kLspX16, "LSP Parametric Equalizer x16 stereo", {}},
    {kLspX16,
     "LSP Parametric Equalizer x16 stereo, four bells on",
     {{"ft_0", 1}, {"ft_1", 1}, {"ft_2", 1}, {"ft_3", 1}}},
    {"http://calf.sourceforge.net/plugins/Saturator", "Calf Saturator", {}},
    // An oversampling peer: "Full x4(2L)".
    {"http://lsp-plug.in/plugins/lv2/limiter_stereo",
     "LSP Limiter stereo, 4x oversampling",
     {{"ovs", 15}}},
};

// The plug-ins run as many instances at small blocks.
const Peer kManyPeers[] = {
    {"urn:pellwick:korvel", "Korvel", {}},
    {"http://gareus.org/oss/lv2/fil4#stereo", "x42 fil4 (stereo)", {}},
    {kCalfEq5, "Calf Equalizer 5 band", {}},
};

// The URID map and unmap features: a URI's id is its position in the list, plus one.
class UridMap {
public:
  // The lambdas capture nothing, so they convert to the plain C function pointers LV2 expects; the
  // handle carries the object to them. Since the handles point at this object, copying is
  // disabled.
  UridMap() {
    map.handle = this;
    map.map = [](LV2_URID_Map_Handle h, const char* uri) {
      return static_cast<UridMap*>(h)->Map(uri);
    };
    unmap.handle = this;
    unmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) {
      return static_cast<UridMap*>(h)->Unmap(id);
    };
  }
  UridMap(const UridMap&) = delete;
  UridMap& operator=(const UridMap&) = delete;

  // A URI seen before gets its old id again and a new one is appended, so ids stay valid for the
  // map's lifetime. The first URI gets 1, because LV2 reserves 0 for "no URID".
  LV2_URID Map(const char* uri) {
    for (size_t i = 0; i < uris.size(); ++i)
      if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
  }
  const char* Unmap(LV2_URID id) const {
    return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
  }

  // Public because HostFeatures hands out the addresses of these two structs as feature data.
  LV2_URID_Map map{};
  LV2_URID_Unmap unmap{};

private:
  std::vector<std::string> uris;
};

// What a host tells a plug-in about its blocks and rate.
class HostFeatures {
public:
  // Three lists are built in order, each pointing into the one before: option values, features,
  // feature pointers. A list must be complete before the next takes its addresses, since a later
  // push could move its elements. The option array ends with a zeroed entry and the pointer list
  // with a null, which is how a plug-in finds their ends.
  HostFeatures() {
    const LV2_URID atomInt = urids.Map(LV2_ATOM__Int), atomFloat = urids.Map(LV2_ATOM__Float);
    options = {
        {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt,
         &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt,
         &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
         atomInt, &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), atomInt,
         &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_CORE_PREFIX "sampleRate"), sizeof(float), atomFloat,
         &sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    featureList = {{LV2_URID__map, &urids.map},
                   {LV2_URID__unmap, &urids.unmap},
                   {LV2_OPTIONS__options, options.data()},
                   {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    for (LV2_Feature& f : featureList)
      pointers.push_back(&f);
    pointers.push_back(nullptr);
  }
  // The options and features point at members of this very object, so a copy would refer to the
  // original's data.
  HostFeatures(const HostFeatures&) = delete;
  HostFeatures& operator=(const HostFeatures&) = delete;

  const LV2_Feature* const* Features() const { return pointers.data(); }
  UridMap& Urids() { return urids; }

private:
  UridMap urids;
  // The options hold the addresses of these values, so they must live as long as a plug-in may
  // read its options. maxBlock also serves as the nominal length.
  int32_t minBlock = 1, maxBlock = kBlock, sequenceSize = static_cast<int32_t>(kAtomCapacity);
  float sampleRate = static_cast<float>(kRate);
  std::vector<LV2_Options_Option> options;
  std::vector<LV2_Feature> featureList;
  std::vector<const LV2_Feature*> pointers;
};

// One instance with every port connected: the first two audio inputs and outputs to the
// stereo signal, further audio ports and CV ports to silence or scratch, controls to their
// defaults, atom ports to an empty sequence in and a sequence buffer out.
class PeerInstance {
public:
  static std::unique_ptr<PeerInstance> Create(LilvWorld* world, const LilvPlugin* plugin,
                                              const std::vector<Setting>& settings,
                                              HostFeatures& host, std::string& error);
  ~PeerInstance() {
    // The pointer is null when Create gave up before or during instantiation. When it is set,
    // Create has also activated the instance, so deactivating before freeing matches the LV2 life
    // cycle.
    if (instance) {
      lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
  }
  PeerInstance(const PeerInstance&) = delete;
  PeerInstance& operator=(const PeerInstance&) = delete;

  // [audio thread] One block of frames from in[0], in[1] (a mono plug-in: in[0] only) into
  // the output buffers.
  void Run(const float* inL, const float* inR, int frames) {
    // The inputs are connected anew for each block because the block's start moves through the
    // signal. The const_cast only satisfies the C interface, which takes a non-const pointer for
    // inputs and outputs alike.
    for (int c = 0; c < 2 && c < static_cast<int>(audioIn.size()); ++c)
      lilv_instance_connect_port(instance, audioIn[c], const_cast<float*>(c == 0 ? inL : inR));
    // An output atom port must be offered its free space before each run, as the plug-in replaces
    // the header with the size and type of what it wrote. The space excludes the 8-byte atom
    // header: 65536 - 8 = 65528. Without this, a second run would see only the size left by the
    // first.
    for (AtomBuffer& a : atomOut) {
      a.sequence()->atom.size = kAtomCapacity - sizeof(LV2_Atom);
      a.sequence()->atom.type = chunkType;
    }
    lilv_instance_run(instance, static_cast<uint32_t>(frames));
  }
  // Holds the latest block only, as each Run overwrites it; channel is 0 or 1.
  const float* Output(int channel) const { return outputs[channel].data(); }

private:
  struct AtomBuffer {
    // Storage in 64-bit words gives the 8-byte alignment atoms require; 65536 / 8 = 8192 words.
    std::vector<uint64_t> storage = std::vector<uint64_t>(kAtomCapacity / 8);
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }
  };

  PeerInstance() = default;

  LilvInstance* instance = nullptr;
  // Port indices of the audio inputs in port order; Run feeds the first two.
  std::vector<uint32_t> audioIn;
  // One slot per port, indexed by port number, with the slots of other port types unused. It is
  // sized once, because the plug-in keeps pointers into it.
  std::vector<float> controls;
  std::vector<std::vector<float>> outputs, scratch;
  std::vector<AtomBuffer> atomIn, atomOut;
  LV2_URID chunkType = 0;
};

std::unique_ptr<PeerInstance> PeerInstance::Create(LilvWorld* world, const LilvPlugin* plugin,
                                                   const std::vector<Setting>& settings,
                                                   HostFeatures& host, std::string& error) {
  std::unique_ptr<PeerInstance> p(new PeerInstance);
  LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
  LilvNode* cvClass = lilv_new_uri(world, LV2_CORE__CVPort);
  LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
  LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
  LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
  LilvNode* optional = lilv_new_uri(world, LV2_CORE__connectionOptional);
  const uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> mins(ports), maxs(ports), defaults(ports);
  lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
  p->controls.assign(ports, 0.0f);
  p->outputs.assign(2, std::vector<float>(kBlock));
  p->chunkType = host.Urids().Map(LV2_ATOM__Chunk);
  p->atomIn.reserve(ports);
  p->atomOut.reserve(ports);
  p->scratch.reserve(ports);
  struct Connection {
    uint32_t port;
    void* data;
  };
  std::vector<Connection> connections;
  int audioOutputs = 0;
  std::vector<std::string> unknown;
  for (const Setting& setting : settings)
    unknown.push_back(setting.symbol);
  for (uint32_t i = 0; i < ports && error.empty(); ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    const bool input = lilv_port_is_a(plugin, port, inputClass);
    if (lilv_port_is_a(plugin, port, controlClass)) {
      const float d = defaults[i];
      p->controls[i] = std::isnan(d) ? (std::isnan(mins[i]) ? 0.0f : mins[i]) : d;
      const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      for (const Setting& setting : settings) {
        if (input && setting.symbol == symbol) {
          p->controls[i] = setting.value;
          unknown.erase(std::remove(unknown.begin(), unknown.end(), setting.symbol), unknown.end());
        }
      }
      connections.push_back({i, &p->controls[i]});
    } else if (lilv_port_is_a(plugin, port, audioClass) && input) {
      p->audioIn.push_back(i);
      if (p->audioIn.size() > 2) {
        p->scratch.emplace_back(kBlock, 0.0f);
        connections.push_back({i, p->scratch.back().data()});
      }
    } else if (lilv_port_is_a(plugin, port, audioClass)) {
      if (audioOutputs < 2) {
        connections.push_back({i, p->outputs[audioOutputs].data()});
      } else {
        p->scratch.emplace_back(kBlock, 0.0f);
        connections.push_back({i, p->scratch.back().data()});
      }
      ++audioOutputs;
    } else if (lilv_port_is_a(plugin, port, cvClass)) {
      p->scratch.emplace_back(kBlock, 0.0f);
      connections.push_back({i, p->scratch.back().data()});
    } else if (lilv_port_is_a(plugin, port, atomClass)) {
      std::vector<AtomBuffer>& list = input ? p->atomIn : p->atomOut;
      list.emplace_back();
      LV2_Atom_Sequence* seq = list.back().sequence();
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
      seq->atom.type = host.Urids().Map(LV2_ATOM__Sequence);
      seq->body.unit = 0;
      seq->body.pad = 0;
      connections.push_back({i, seq});
    } else if (lilv_port_has_property(plugin, port, optional)) {
      connections.push_back({i, nullptr});
    } else {
      error = std::string("port ") + lilv_node_as_string(lilv_port_get_symbol(plugin, port)) +
              " is of a type this host does not connect";
    }
  }
  if (error.empty() && !unknown.empty()) error = "no control input named " + unknown.front();
  if (error.empty() && (p->audioIn.empty() || audioOutputs == 0))
    error = "no audio input or output";
  if (error.empty()) {
    p->instance = lilv_plugin_instantiate(plugin, kRate, host.Features());
    if (!p->instance) error = "instantiation failed";
  }
  if (error.empty()) {
    for (const Connection& c : connections)
      lilv_instance_connect_port(p->instance, c.port, c.data);
    lilv_instance_activate(p->instance);
  }
  for (LilvNode* n : {audioClass, cvClass, controlClass, atomClass, inputClass, optional})
    lilv_node_free(n);
  if (!error.empty()) return nullptr;
  return p;
}

// The same signal for every plug-in: noise and a tone per channel at moderate level.
struct StereoSignal {
  std::vector<float> left, right;
};

// One generator feeds both channels in turn, so left and right get different noise while each call
// gives the same signal. The top 24 bits of the seed map to -1 up to just below 1; for example
// 12582912 / 8388608 - 1 = 0.5. The tones are 220 Hz on the left and 330 Hz on the right, and the
// weights 0.3 and 0.4 keep the sum within 0.7.
StereoSignal MakeSignal() {
  StereoSignal s{std::vector<float>(kSignalFrames), std::vector<float>(kSignalFrames)};
  uint32_t seed = 12345u;
  for (int i = 0; i < kSignalFrames; ++i) {
    for (int c = 0; c < 2; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
      const double tone = std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * i / kRate);
      (c == 0 ? s.left : s.right)[i] = static_cast<float>(0.3 * noise + 0.4 * tone);
    }
  }
  return s;
}

// Plays the signal from its start; `frames` must not exceed its length. The last block may be
// short: the 48000 warm-up frames make 93 full blocks and one of 384.
void RunSignal(PeerInstance& p, const StereoSignal& s, int frames) {
  for (int start = 0; start < frames; start += kBlock) {
    const int n = std::min(kBlock, frames - start);
    p.Run(s.left.data() + start, s.right.data() + start, n);
  }
}

void RunPeer(benchmark::State& state, LilvWorld* world, const LilvPlugin* plugin, const Peer* peer,
             const StereoSignal* signal) {
  // Declared before the instance so that it is destroyed after it: the plug-in may go on using the
  // URID map and the options until it is freed.
  HostFeatures host;
  std::string error;
  std::unique_ptr<PeerInstance> instance =
      PeerInstance::Create(world, plugin, peer->settings, host, error);
  if (!instance) {
    // After this call the loop below runs its body zero times, and TableReporter sees the run as
    // failed, which also turns the program's exit code to 1.
    state.SkipWithError(error.c_str());
    for (auto _ : state) {
    }
    return;
  }
  // Runs outside the timed loop, so the cost of the first blocks after activation is not counted.
  // The plug-in keeps its state, while the signal starts over for the timed pass.
  RunSignal(*instance, *signal, kWarmUpFrames);
  for (auto _ : state) {
    RunSignal(*instance, *signal, kSignalFrames);
    benchmark::DoNotOptimize(instance->Output(0));
  }
  const double frames = static_cast<double>(state.iterations()) * kSignalFrames;
  // The rate is frames per second and kInvert turns it into seconds per frame. If the 60 s signal
  // takes 0.288 s, that is 10,000,000 frames per second, or 1e-7 s (100 ns) per frame, and a
  // realtime factor of 60 / 0.288, about 208.
  state.counters["time_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] =
      benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// Many instances, each in turn given one small block, as a host runs the tracks of a session
// on one core: the time one instance takes per block, with the others' states and buffers
// competing for the caches, and how many such instances fit in kCoreShare of the core.
void RunMany(benchmark::State& state, LilvWorld* world, const LilvPlugin* plugin, const Peer* peer,
             const StereoSignal* signal) {
  HostFeatures host;
  std::string error;
  std::vector<std::unique_ptr<PeerInstance>> instances;
  for (int i = 0; i < kManyInstances && error.empty(); ++i)
    instances.push_back(PeerInstance::Create(world, plugin, peer->settings, host, error));
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    for (auto _ : state) {
    }
    return;
  }
  for (auto& instance : instances)
    RunSignal(*instance, *signal, kWarmUpFrames);
  for (auto _ : state) {
    for (int block = 0; block < kManyBlocks; ++block) {
      const int start = block * kSmallBlock;
      for (auto& instance : instances)
        instance->Run(signal->left.data() + start, signal->right.data() + start, kSmallBlock);
    }
    benchmark::DoNotOptimize(instances.back()->Output(0));
  }
  const double frames =
      static_cast<double>(state.iterations()) * kManyBlocks * kSmallBlock * kManyInstances;
  state.counters["time_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["realtime_factor"] =
      benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// Google Benchmark's console report, and each repetition's figures kept for the tables.
class TableReporter : public benchmark::ConsoleReporter {
public:
  // Colour codes are used only when standard output is a terminal, so redirected reports stay
  // plain text.
  TableReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  struct Figures {
    std::vector<double> nsPerFrame; // one per repetition, sorted once the runs are done
    bool failed = false;
    double Min() const { return nsPerFrame.front(); }
    double Max() const { return nsPerFrame.back(); }
    double Median() const {
      const size_t n = nsPerFrame.size();
      return n % 2 ? nsPerFrame[n / 2] : 0.5 * (nsPerFrame[n / 2 - 1] + nsPerFrame[n / 2]);
    }
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) continue;
      Figures& f = figures[run.run_name.function_name];
      if (run.error_occurred) {
        f.failed = true;
        continue;
      }
      const auto ns = run.counters.find("time_per_frame");
      if (ns != run.counters.end()) f.nsPerFrame.push_back(ns->second.value * 1e9);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [name, f] : figures) {
      std::sort(f.nsPerFrame.begin(), f.nsPerFrame.end());
      f.failed = f.failed || f.nsPerFrame.empty();
    }
  }

  std::map<std::string, Figures> figures;
};

std::string Processor() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown processor";
}

// The processors this program may run on, as a list of ranges ("14", "0-14").
std::string Pinning() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "unknown";
  std::ostringstream out;
  const int total = static_cast<int>(sysconf(_SC_NPROCESSORS_CONF));
  for (int cpu = 0; cpu < total; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    int last = cpu;
    while (last + 1 < total && CPU_ISSET(last + 1, &set))
      ++last;
    out << (out.tellp() > 0 ? "," : "") << cpu;
    if (last > cpu) out << "-" << last;
    cpu = last;
  }
  const int allowed = CPU_COUNT(&set);
  return (allowed == total ? "none (any of " : "cores ") + out.str() +
         (allowed == total ? ")" : "");
}

std::string UtcDate() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return text;
}

std::string SettingsText(const Peer& peer) {
  if (peer.settings.empty()) return "defaults";
  std::ostringstream out;
  for (const Setting& s : peer.settings)
    out << (&s == &peer.settings.front() ? "" : ", ") << s.symbol << " " << s.value;
  return out.str();
}

std::string ManyName(const Peer& peer) {
  return peer.name + ", " + std::to_string(kManyInstances) + " instances, " +
         std::to_string(kSmallBlock) + "-frame blocks";
}

// Both tables, as Markdown.
std::string Tables(const std::vector<Peer>& peers, const std::vector<Peer>& many,
                   const std::vector<std::string>& missing, const TableReporter& reporter,
                   int repetitions, bool interleaved) {
  std::ostringstream out;
  char line[512];
  out << "Processor: " << Processor() << "; pinning: " << Pinning() << "; " << UtcDate()
      << ".\n48 kHz, 60 s of stereo noise and tones in 512-frame blocks, " << repetitions
      << (interleaved ? " repetitions interleaved in random order" : " repetitions")
      << "; ns per frame (a mono plug-in's frames are mono).\n\n"
      << "| plug-in | settings | ns per frame, min | median | max | realtime factor |\n"
      << "|---|---|---|---|---|---|\n";
  auto status = [&](const std::string& name) -> const TableReporter::Figures* {
    if (std::find(missing.begin(), missing.end(), name) != missing.end()) return nullptr;
    const auto f = reporter.figures.find(name);
    return f == reporter.figures.end() || f->second.failed ? nullptr : &f->second;
  };
  for (const Peer& peer : peers) {
    const TableReporter::Figures* f = status(peer.name);
    if (!f) {
      out << "| " << peer.name << " | " << SettingsText(peer) << " | not run | | | |\n";
      continue;
    }
    std::snprintf(line, sizeof line, "| %s | %s | %.1f | %.1f | %.1f | %.0f |\n", peer.name.c_str(),
                  SettingsText(peer).c_str(), f->Min(), f->Median(), f->Max(),
                  1e9 / kRate / f->Median());
    out << line;
  }
  if (many.empty()) return out.str();
  out << "\n"
      << kManyInstances << " instances at defaults, each in turn given a " << kSmallBlock
      << "-frame block of the stereo signal on one core; instances that fit in "
      << static_cast<int>(kCoreShare * 100) << " % of the core = " << kCoreShare
      << " x realtime factor of one instance among the others.\n\n"
      << "| plug-in | ns per frame per instance, median | realtime factor | instances in "
      << static_cast<int>(kCoreShare * 100) << " % of a core |\n|---|---|---|---|\n";
  for (const Peer& peer : many) {
    const TableReporter::Figures* f = status(ManyName(peer));
    if (!f) {
      out << "| " << peer.name << " | not run | | |\n";
      continue;
    }
    const double realtime = 1e9 / kRate / f->Median();
    std::snprintf(line, sizeof line, "| %s | %.1f | %.0f | %d |\n", peer.name.c_str(), f->Median(),
                  realtime, static_cast<int>(kCoreShare * realtime));
    out << line;
  }
  return out.str();
}

// Accepts "--set=X" and "--set X"; the second form moves i on to the value, so the caller's loop
// does not see it again. The character after the name decides, so "--bundles" is not taken for
// "--bundle". An option at the very end without a value returns false, and main then passes it to
// Google Benchmark, which reports it as unrecognised.
bool Option(int& i, int argc, char** argv, const char* name, std::string& value) {
  const size_t length = std::strlen(name);
  if (std::strncmp(argv[i], name, length) != 0) return false;
  if (argv[i][length] == '=') {
    value = argv[i] + length + 1;
    return true;
  }
  if (argv[i][length] == '\0' && i + 1 < argc) {
    value = argv[++i];
    return true;
  }
  return false;
}

} // namespace

int main(int argc, char** argv) {
  // Later flags win, so a --benchmark_repetitions given on the command line replaces this one.
  static char defaultRepetitions[] = "--benchmark_repetitions=5";
  static char interleaved[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> benchmarkArgs = {argv[0], defaultRepetitions, interleaved};
  std::vector<Peer> peers;
  std::string lv2Path;
  std::string table = std::string(KORVEL_SOURCE_DIR) + "/bench/peers/results.md";
  std::vector<std::string> bundles;
  for (int i = 1; i < argc; ++i) {
    std::string value;
    if (Option(i, argc, argv, "--lv2-path", value)) {
      lv2Path = value;
    } else if (Option(i, argc, argv, "--table", value)) {
      table = value;
    } else if (Option(i, argc, argv, "--bundle", value)) {
      bundles.push_back(value);
    } else if (Option(i, argc, argv, "--set", value)) {
      const size_t eq = value.find('=');
      char* end = nullptr;
      const float v = eq == std::string::npos ? 0.0f : std::strtof(value.c_str() + eq + 1, &end);
      if (peers.empty() || eq == std::string::npos || !end || *end != '\0' ||
          end == value.c_str() + eq + 1) {
        std::fprintf(stderr, "peers_bench: --set SYMBOL=VALUE must follow a URI (got \"%s\")\n",
                     value.c_str());
        return 2;
      }
      peers.back().settings.push_back({value.substr(0, eq), v});
    } else if (std::strncmp(argv[i], "--", 2) == 0) {
      benchmarkArgs.push_back(argv[i]);
    } else {
      const std::string arg = argv[i];
      const size_t eq = arg.find('=');
      peers.push_back(eq == std::string::npos ? Peer{arg, arg, {}}
                                              : Peer{arg.substr(0, eq), arg.substr(eq + 1), {}});
    }
  }
  std::vector<Peer> many;
  if (peers.empty()) {
    peers.assign(std::begin(kDefaultPeers), std::end(kDefaultPeers));
    many.assign(std::begin(kManyPeers), std::end(kManyPeers));
  }
  // lilv reads the search path from LV2_PATH when it loads every bundle.
  if (!lv2Path.empty()) setenv("LV2_PATH", lv2Path.c_str(), 1);
  struct stat info {};
  const std::string built = std::string(KORVEL_BUILD_DIR) + "/plugins/Korvel.lv2";
  if (bundles.empty() && stat(built.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    bundles.push_back(built);

  int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
  benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
  if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, benchmarkArgs.data())) return 2;

  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  for (const std::string& bundle : bundles) {
    LilvNode* uri = lilv_new_file_uri(world, nullptr, (bundle + "/").c_str());
    lilv_world_load_bundle(world, uri);
    lilv_node_free(uri);
  }
  const LilvPlugins* all = lilv_world_get_all_plugins(world);
  const StereoSignal signal = MakeSignal();
  std::vector<std::string> missing;
  auto find = [&](const Peer& peer, const std::string& name) -> const LilvPlugin* {
    LilvNode* uri = lilv_new_uri(world, peer.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(all, uri);
    lilv_node_free(uri);
    if (!plugin) {
      const char* path = std::getenv("LV2_PATH");
      std::fprintf(stderr, "peers_bench: %s (%s) not found in LV2_PATH=%s%s%s\n", name.c_str(),
                   peer.uri.c_str(), path ? path : "(lilv's default)",
                   bundles.empty() ? "" : " nor in ", bundles.empty() ? "" : bundles[0].c_str());
      missing.push_back(name);
    }
    return plugin;
  };
  for (const Peer& peer : peers) {
    if (const LilvPlugin* plugin = find(peer, peer.name))
      benchmark::RegisterBenchmark(peer.name.c_str(), RunPeer, world, plugin, &peer, &signal)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  }
  for (const Peer& peer : many) {
    const std::string name = ManyName(peer);
    if (const LilvPlugin* plugin = find(peer, name))
      benchmark::RegisterBenchmark(name.c_str(), RunMany, world, plugin, &peer, &signal)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  }

  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  int repetitions = 5;
  bool interleaving = true;
  for (const char* arg : benchmarkArgs) {
    std::sscanf(arg, "--benchmark_repetitions=%d", &repetitions);
    if (std::strncmp(arg, "--benchmark_enable_random_interleaving=", 39) == 0)
      interleaving = std::strcmp(arg + 39, "true") == 0;
  }
  const std::string tables = Tables(peers, many, missing, reporter, repetitions, interleaving);
  std::printf("\n%s", tables.c_str());
  std::ofstream file(table);
  file << tables;
  if (!file)
    std::fprintf(stderr, "peers_bench: cannot write %s\n", table.c_str());
  else
    std::printf("\nwritten to %s\n", table.c_str());
  lilv_world_free(world);
  bool failed = false;
  for (const auto& [name, f] : reporter.figures)
    failed = failed || f.failed;
  return !missing.empty() || failed ? 1 : 0;
}
