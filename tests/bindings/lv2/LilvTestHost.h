#pragma once

#include <cstdarg>
#include <cstdint>
#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvel::test {

using Audio = std::vector<std::vector<float>>; // channels x frames

// What a test host offers an instance: nothing (as lv2apply), or urid:map/unmap, log:log and
// the options with a bounded maximum block length (as Ardour and jalv).
enum class HostFeatures { None, Full };

// A host as hosts are: lilv finds the plug-ins on LV2_PATH (the build folder), instantiates
// them, connects one float per control port and runs audio through them.
class LilvTestHost {
public:
  // Points LV2_PATH at `lv2Path` and loads every bundle found there.
  explicit LilvTestHost(const char* lv2Path);
  ~LilvTestHost();
  LilvTestHost(const LilvTestHost&) = delete;
  LilvTestHost& operator=(const LilvTestHost&) = delete;

  LilvWorld* World() const { return world; }
  // Null when lilv does not list the URI.
  const LilvPlugin* Plugin(const char* uri) const;
  LilvNode* NewUri(const char* uri) const { return lilv_new_uri(world, uri); }

  LV2_URID Map(const char* uri);
  const char* Unmap(LV2_URID urid) const;
  LV2_URID_Map* UridMap() { return &map; }
  LV2_URID_Unmap* UridUnmap() { return &unmap; }
  // The messages instances sent through log:log.
  const std::vector<std::string>& LogMessages() const { return logMessages; }
  // The feature list for `features`, valid while the host lives.
  const LV2_Feature* const* Features(HostFeatures features);

  static constexpr std::int32_t kMaxBlockLength = 4096;

private:
  static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri);
  static const char* UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);
  static int LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
  static int LogVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);

  LilvWorld* world = nullptr;
  std::map<std::string, LV2_URID> urids;
  std::vector<std::string> uris; // index = urid - 1
  LV2_URID_Map map{this, MapUri};
  LV2_URID_Unmap unmap{this, UnmapUrid};
  LV2_Log_Log log{this, LogPrintf, LogVprintf};
  std::vector<std::string> logMessages;
  std::int32_t maxBlockLength = kMaxBlockLength;
  std::vector<LV2_Options_Option> options;
  std::vector<LV2_Feature> featureStorage;
  std::vector<const LV2_Feature*> fullFeatures;
  const LV2_Feature* noFeatures[1] = {nullptr};
};

// One instance with a float for every control port, all at their defaults, connected once.
class LilvTestInstance {
public:
  // Null (with a test failure) when the plug-in is not found or does not instantiate.
  static std::unique_ptr<LilvTestInstance> Create(LilvTestHost& host, const char* uri,
                                                  double rate = 48000.0,
                                                  HostFeatures features = HostFeatures::Full);
  ~LilvTestInstance();
  LilvTestInstance(const LilvTestInstance&) = delete;
  LilvTestInstance& operator=(const LilvTestInstance&) = delete;

  LilvInstance* Raw() const { return instance; }
  const LilvPlugin* Plugin() const { return plugin; }
  int Channels() const { return static_cast<int>(audioIn.size()); }

  // The control port of that symbol (a failure when there is none).
  void Set(const char* symbol, float value);
  float Get(const char* symbol) const;

  // Runs the audio ports over `frames` of the given buffers (null leaves a port unconnected).
  void Run(const float* const* inputs, float* const* outputs, std::uint32_t frames);
  // Renders `input` in blocks whose lengths repeat `blocks` (a 0 among them is a run of no
  // frames); with `inPlace` every output port is connected to its input buffer.
  Audio Render(const Audio& input, const std::vector<int>& blocks, bool inPlace = false);

  // The state as lilv saves it from the instance (control port values and the plug-in's own
  // properties), and restoring one the way lilv restores it. The caller frees the state.
  LilvState* SaveState();
  void RestoreState(const LilvState* state);

private:
  LilvTestInstance(LilvTestHost& host, const LilvPlugin* plugin, LilvInstance* instance);
  const float* ControlValue(const char* symbol) const;
  static const void* PortValue(const char* symbol, void* self, std::uint32_t* size,
                               std::uint32_t* type);
  static void SetPortValue(const char* symbol, void* self, const void* value, std::uint32_t size,
                           std::uint32_t type);

  LilvTestHost& host;
  const LilvPlugin* plugin;
  LilvInstance* instance;
  std::vector<std::uint32_t> audioIn, audioOut;
  std::map<std::string, std::uint32_t> controlPorts; // symbol -> index
  std::vector<float> controls;                       // one per port index
};

} // namespace korvel::test
