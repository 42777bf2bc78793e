#pragma once

// A small VST3 host of the suite's own, written from the same declarations as the plug-in: it
// loads a bundle's binary with dlopen, reads the factory, makes the classes, joins component and
// controller, and processes blocks with parameter changes at offsets. The host's objects
// (streams, parameter queues, the component handler, the frame with its run loop) are plain
// classes whose reference counts are not used to end them: the test owns them.

#include "platform/vst3/Vst3Controller.h"
#include "platform/vst3/Vst3Factory.h"
#include "platform/vst3/Vst3View.h"

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace korvel::test {

using Audio = std::vector<std::vector<float>>;

// The parts of FUnknown a host object needs: it answers its own interfaces.
template <typename... Interfaces>
class HostObject : public Interfaces... {
public:
  vst3::tresult queryInterface(const vst3::TUID iid, void** object) override {
    *object = nullptr;
    ((Interfaces::iid.Matches(iid) ? (*object = static_cast<Interfaces*>(this), true) : false) ||
     ...);
    if (*object == nullptr && vst3::FUnknown::iid.Matches(iid))
      *object = static_cast<vst3::FUnknown*>(
          static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this));
    return *object ? vst3::kResultOk : vst3::kNoInterface;
  }
  vst3::uint32 addRef() override { return 1; }
  vst3::uint32 release() override { return 1; }
};

// A stream over bytes in memory.
class MemoryStream final : public HostObject<vst3::IBStream> {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> data) : bytes(std::move(data)) {}
  vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
  vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
  vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
  vst3::tresult tell(vst3::int64* pos) override;
  const std::vector<std::uint8_t>& Bytes() const { return bytes; }

private:
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
};

// One parameter's points for a block.
class ValueQueue final : public HostObject<vst3::IParamValueQueue> {
public:
  explicit ValueQueue(vst3::ParamID id) : id(id) {}
  vst3::ParamID getParameterId() override { return id; }
  vst3::int32 getPointCount() override { return static_cast<vst3::int32>(points.size()); }
  vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset,
                         vst3::ParamValue& value) override;
  vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value,
                         vst3::int32& index) override;

private:
  vst3::ParamID id;
  std::vector<std::pair<vst3::int32, vst3::ParamValue>> points;
};

// The changes of one block. Queues are made before the block (adding them allocates).
class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
public:
  vst3::int32 getParameterCount() override { return static_cast<vst3::int32>(queues.size()); }
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) override;
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override;
  // Adds a point to the queue of `id` (made when there is none).
  void Add(vst3::ParamID id, int offset, double normalized);
  void Clear() { queues.clear(); }

private:
  std::vector<std::unique_ptr<ValueQueue>> queues;
};

// What the plug-in told the host through its component handler.
class RecordingHandler final : public HostObject<vst3::IComponentHandler> {
public:
  struct Call {
    char kind; // 'b' begin, 'p' perform, 'e' end, 'r' restart
    vst3::ParamID id;
    double value;
  };
  vst3::tresult beginEdit(vst3::ParamID id) override;
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult endEdit(vst3::ParamID id) override;
  vst3::tresult restartComponent(vst3::int32 flags) override;
  std::vector<Call> calls;
};

class HostApplication final : public HostObject<vst3::IHostApplication> {
public:
  vst3::tresult getName(vst3::String128 name) override;
  vst3::tresult createInstance(vst3::TUID, vst3::TUID, void** object) override {
    *object = nullptr;
    return vst3::kResultFalse;
  }
};

// The frame around a view and the run loop it offers: the test delivers the descriptor's and the
// timers' callbacks itself (RunOnce), on its own thread, as a host's main loop does.
class TestFrame final : public HostObject<vst3::IPlugFrame, vst3::linux_loop::IRunLoop> {
public:
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;
  vst3::tresult registerEventHandler(vst3::linux_loop::IEventHandler* handler,
                                     vst3::linux_loop::FileDescriptor fd) override;
  vst3::tresult unregisterEventHandler(vst3::linux_loop::IEventHandler* handler) override;
  vst3::tresult registerTimer(vst3::linux_loop::ITimerHandler* handler,
                              vst3::linux_loop::TimerInterval milliseconds) override;
  vst3::tresult unregisterTimer(vst3::linux_loop::ITimerHandler* handler) override;

  // Waits up to `waitMs` for a registered descriptor to be readable and calls its handler, then
  // calls every timer handler once.
  void RunOnce(int waitMs);

  std::vector<std::pair<vst3::linux_loop::IEventHandler*, int>> handlers;
  std::vector<std::pair<vst3::linux_loop::ITimerHandler*, vst3::uint64>> timers;
  std::vector<vst3::ViewRect> resizeRequests;
  int timerCalls = 0;
};

// The loaded binary and its factory.
class Vst3Module {
public:
  // Null with `error` set when the binary does not load or lacks its entry points.
  static std::unique_ptr<Vst3Module> Load(const std::string& bundle, std::string& error);
  ~Vst3Module();
  vst3::IPluginFactory* Factory() const { return factory; }
  // The factory in its third form, or null.
  vst3::IPluginFactory3* Factory3() const;

private:
  Vst3Module() = default;
  void* handle = nullptr;
  vst3::IPluginFactory* factory = nullptr;
  bool (*exitProc)() = nullptr;
};

// One instance: its component and processor, the controller (the component itself when it
// answers IEditController), initialised, handler set, set up and active.
class Vst3Instance {
public:
  struct Options {
    double rate = 48000.0;
    int maxBlock = 4096;
    vst3::int32 sampleSize = vst3::kSample32;
  };
  // Null with `error` set on failure.
  static std::unique_ptr<Vst3Instance> Create(Vst3Module& module, const vst3::Uid& classId,
                                              const Options& options, std::string& error);
  ~Vst3Instance();

  vst3::IComponent* Component() const { return component; }
  vst3::IAudioProcessor* Processor() const { return processor; }
  vst3::IEditController* Controller() const { return controller; }
  RecordingHandler& Handler() { return handler; }
  int Channels() const { return channels; }

  // Processes one block of `frames` from `in` into `out` (channel pointers; may be the same),
  // with `changes` (may be null).
  void Process(float* const* in, float* const* out, int frames, ParameterChanges* changes);
  void Process64(double* const* in, double* const* out, int frames, ParameterChanges* changes);
  // Hands the values set since the last block to the processor in a block of no frames, as
  // hosts flush parameters.
  void Flush();
  // The whole of `input` in blocks of the given lengths (repeated), 32-bit or 64-bit (widened
  // and narrowed), in place or not; `changes` go with the first block.
  Audio Render(const Audio& input, const std::vector<int>& blocks, bool inPlace = false,
               bool sample64 = false, ParameterChanges* changes = nullptr);

  // A parameter's normalized value set as a host does: on the controller and with the next block.
  void SetNormalized(vst3::ParamID id, double normalized);
  // Parses `text` through the controller and sets the value; false when it does not parse.
  bool SetText(vst3::ParamID id, const std::string& text);
  std::string Text(vst3::ParamID id, double normalized);

  std::vector<std::uint8_t> ComponentState();
  vst3::tresult SetComponentState(const std::vector<std::uint8_t>& bytes);

private:
  Vst3Instance() = default;
  void ProcessBuses(vst3::AudioBusBuffers& inBus, vst3::AudioBusBuffers& outBus,
                    vst3::int32 sampleSize, int frames, ParameterChanges* changes);
  vst3::IComponent* component = nullptr;
  vst3::IAudioProcessor* processor = nullptr;
  vst3::IEditController* controller = nullptr;
  bool separateController = false;
  RecordingHandler handler;
  HostApplication application;
  ParameterChanges pending;
  int channels = 0;
};

} // namespace korvel::test
