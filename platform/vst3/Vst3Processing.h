/*
 * Hosts drive these interfaces in order: bus layout and setupProcessing while the component is
 * inactive, then setActive, setProcessing and repeated process calls. A process call gets a single
 * ProcessData that points at the bus buffers and at the incoming and outgoing parameter changes.
 * Those changes are nested: IParameterChanges holds queues, and an IParamValueQueue holds the
 * points of one parameter.
 */
#pragma once

// The audio side of a VST3 plug-in: the component with its buses and state, the audio
// processor, the block's data and the sample-accurate parameter changes that come with it.

#include "platform/vst3/Vst3Base.h"

namespace vst3 {

using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;

// These enums fix their base to int32 to match the int32 parameters and fields that carry them;
// being unscoped, the enumerators convert there without a cast.
enum MediaType : int32 { kAudio = 0, kEvent = 1 };
enum BusDirection : int32 { kInput = 0, kOutput = 1 };
enum BusType : int32 { kMain = 0, kAux = 1 };
enum IoMode : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum SymbolicSampleSize : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessMode : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

// Speaker arrangements: one bit per speaker.
inline constexpr SpeakerArrangement kSpeakerArrangementStereo = 0x3; // left and right
// One bit set, so one channel; stereo's 0x3 has two bits for two channels. The value is 0x80000,
// not stereo's left bit 0x1.
inline constexpr SpeakerArrangement kSpeakerArrangementMono = 1ull << 19;

struct BusInfo {
  enum Flags : uint32 { kDefaultActive = 1 << 0 };
  int32 mediaType;
  int32 direction;
  int32 channelCount;
  String128 name;
  int32 busType;
  uint32 flags;
};

struct RoutingInfo {
  int32 mediaType;
  int32 busIndex;
  int32 channel;
};

class IComponent : public IPluginBase {
public:
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(int32 mode) = 0;
  virtual int32 getBusCount(int32 type, int32 direction) = 0;
  virtual tresult getBusInfo(int32 type, int32 direction, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(int32 type, int32 direction, int32 index, TBool state) = 0;
  virtual tresult setActive(TBool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  static constexpr Uid iid = Uid::FromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

protected:
  ~IComponent() = default;
};

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  double sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  // Bit c marks channel c as silent, so 0x3 covers both channels of a stereo bus.
  uint64 silenceFlags;
  // Both members share one pointer, and ProcessData::symbolicSampleSize tells which to use.
  // Picking the wrong one would read pairs of floats as doubles or the reverse.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

class IParamValueQueue : public FUnknown {
public:
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
  static constexpr Uid iid = Uid::FromWords(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

protected:
  ~IParamValueQueue() = default;
};

class IParameterChanges : public FUnknown {
public:
  // Counts the queues in this block, not the parameters the controller lists; getParameterData
  // takes an index below it, and the parameter's id comes from the queue.
  virtual int32 getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
  static constexpr Uid iid = Uid::FromWords(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

protected:
  ~IParameterChanges() = default;
};

// Event lists and the transport context are passed through untouched: Korvel reads neither.
class IEventList;
struct ProcessContext;

// Field order and types are the binary contract. With 64-bit pointers the five int32 fields fill
// 20 bytes and 4 bytes of padding follow, so inputs sits at offset 24.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  // At most the maxSamplesPerBlock given to setupProcessing; it can be 0 when the host only
  // delivers parameter changes.
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
public:
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                     SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult getBusArrangement(int32 direction, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
  static constexpr Uid iid = Uid::FromWords(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

protected:
  ~IAudioProcessor() = default;
};

} // namespace vst3
