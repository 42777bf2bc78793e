/*
 * Plays the host's side of VST3 for tests: it loads the plug-in's module, creates and starts an
 * instance, feeds it audio and parameter changes, and records what it reports back. A module comes
 * first and must outlive its instances, since their code lies in the loaded library. An instance
 * keeps set values in a pending list until a process call delivers them, while the controller
 * learns of them at once. States pass through an in-memory stream with one position shared by
 * reading and writing.
 */
#include "Vst3TestHost.h"

#include "platform/vst3/Vst3Strings.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>

namespace korvel::test {

using namespace vst3;

// ---- MemoryStream ----

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytes < 0) return kInvalidArgument;
  // What remains is counted from a position clamped to the size, so a position sought past the end
  // leaves 0 bytes instead of wrapping around. With 10 bytes and position 8, a request for 4 reads
  // 2. A short read still returns kResultOk, and only numBytesRead tells the caller.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(numBytes),
                                              bytes.size() - std::min(position, bytes.size()));
  if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
  position += n;
  if (numBytesRead) *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytes < 0) return kInvalidArgument;
  const auto n = static_cast<std::size_t>(numBytes);
  // Writing inside the data overwrites it and keeps the tail; only a write past the end grows the
  // buffer. After a seek beyond the end the gap fills with zeros: 4 bytes at position 6 of an
  // empty stream give a size of 10.
  if (bytes.size() < position + n) bytes.resize(position + n);
  std::memcpy(bytes.data() + position, buffer, n);
  position += n;
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  // A mode that is neither set nor current counts from the end. Only targets before the start are
  // refused, and then the position stays where it was.
  const int64 base = mode == IBStream::kIBSeekSet   ? 0
                     : mode == IBStream::kIBSeekCur ? static_cast<int64>(position)
                                                    : static_cast<int64>(bytes.size());
  if (base + pos < 0) return kInvalidArgument;
  position = static_cast<std::size_t>(base + pos);
  if (result) *result = static_cast<int64>(position);
  return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
  if (pos) *pos = static_cast<int64>(position);
  return kResultOk;
}

// ---- parameter changes ----

tresult ValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || index >= getPointCount()) return kInvalidArgument;
  sampleOffset = points[static_cast<std::size_t>(index)].first;
  value = points[static_cast<std::size_t>(index)].second;
  return kResultOk;
}

// Points keep the order of the calls and are not sorted by offset, so whoever needs ascending
// offsets must add them that way.
tresult ValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  points.emplace_back(sampleOffset, value);
  index = getPointCount() - 1;
  return kResultOk;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
  return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get()
                                                   : nullptr;
}

// Each parameter has one queue: a known id gets its existing queue back, a new one is appended.
// The queues are held by pointer, so a returned one stays valid when the list grows, and this
// object keeps ownership.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
  for (std::size_t i = 0; i < queues.size(); ++i) {
    if (queues[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return queues[i].get();
    }
  }
  queues.push_back(std::make_unique<ValueQueue>(id));
  index = getParameterCount() - 1;
  return queues.back().get();
}

// Adding the same id twice gives one queue with two points, the later call last.
void ParameterChanges::Add(ParamID id, int offset, double normalized) {
  int32 index = 0;
  int32 point = 0;
  addParameterData(id, index)->addPoint(offset, normalized, point);
}

// ---- handler, application, frame ----

tresult RecordingHandler::beginEdit(ParamID id) {
  // The calls go into one list in the order they arrive, with a letter for the kind, so a test can
  // check the sequence as well as the values.
  calls.push_back({'b', id, 0.0});
  return kResultOk;
}

tresult RecordingHandler::performEdit(ParamID id, ParamValue value) {
  calls.push_back({'p', id, value});
  return kResultOk;
}

tresult RecordingHandler::endEdit(ParamID id) {
  calls.push_back({'e', id, 0.0});
  return kResultOk;
}

tresult RecordingHandler::restartComponent(int32 flags) {
  // A restart concerns no single parameter: the id is 0 and the flags travel in the value field.
  calls.push_back({'r', 0, static_cast<double>(flags)});
  return kResultOk;
}

tresult HostApplication::getName(String128 name) {
  CopyText16("Korvel test host", name, 128);
  return kResultOk;
}

tresult TestFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  // The list keeps the size as the view asked for it; the view may then adjust its copy before
  // onSize receives it, still within this call.
  resizeRequests.push_back(*newSize);
  ViewRect granted = *newSize;
  view->checkSizeConstraint(&granted);
  return view->onSize(&granted);
}

tresult TestFrame::registerEventHandler(linux_loop::IEventHandler* handler,
                                        linux_loop::FileDescriptor fd) {
  handlers.emplace_back(handler, fd);
  return kResultOk;
}

tresult TestFrame::unregisterEventHandler(linux_loop::IEventHandler* handler) {
  // Removes each registration of this handler, whichever descriptor it was made for.
  std::erase_if(handlers, [handler](const auto& h) { return h.first == handler; });
  return kResultOk;
}

tresult TestFrame::registerTimer(linux_loop::ITimerHandler* handler,
                                 linux_loop::TimerInterval milliseconds) {
  timers.emplace_back(handler, milliseconds);
  return kResultOk;
}

tresult TestFrame::unregisterTimer(linux_loop::ITimerHandler* handler) {
  std::erase_if(timers, [handler](const auto& t) { return t.first == handler; });
  return kResultOk;
}

// One turn of the run loop: ready descriptors first, then the timers. The wait applies only if
// descriptors are registered; without them the timers run immediately.
void TestFrame::RunOnce(int waitMs) {
  std::vector<pollfd> fds;
  for (const auto& h : handlers)
    fds.push_back(pollfd{h.second, POLLIN, 0});
  if (!fds.empty() && poll(fds.data(), fds.size(), waitMs) > 0) {
    // Handlers may register or unregister during the callback, which would invalidate iterators of
    // the live list. The copy has the same order as fds, so index i names the same registration in
    // both.
    const auto copy = handlers;
    for (std::size_t i = 0; i < fds.size() && i < copy.size(); ++i)
      if (fds[i].revents & POLLIN) copy[i].first->onFDIsSet(copy[i].second);
  }
  // Each timer fires once per turn whatever interval it asked for, so tests advance by turns and
  // not by the clock.
  const auto copy = timers;
  for (const auto& t : copy) {
    t.first->onTimer();
    ++timerCalls;
  }
}

// ---- module ----

std::unique_ptr<Vst3Module> Vst3Module::Load(const std::string& bundle, std::string& error) {
  const std::string binary = bundle + "/Contents/x86_64-linux/Korvel.so";
  std::unique_ptr<Vst3Module> module(new Vst3Module());
  // RTLD_NOW makes unresolved symbols fail here, with a message, and not at a later call;
  // RTLD_LOCAL keeps the module's symbols from serving libraries loaded afterwards.
  module->handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module->handle == nullptr) {
    error = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(module->handle, "ModuleEntry"));
  auto factory = reinterpret_cast<GetFactoryProc>(dlsym(module->handle, "GetPluginFactory"));
  module->exitProc = reinterpret_cast<ModuleExitProc>(dlsym(module->handle, "ModuleExit"));
  if (!entry || !factory || !module->exitProc) {
    error = binary + " lacks an entry point";
    return nullptr;
  }
  if (!entry(module->handle)) {
    error = "ModuleEntry failed";
    // ModuleExit pairs with a successful ModuleEntry, so it is cleared to keep the destructor from
    // calling it.
    module->exitProc = nullptr;
    return nullptr;
  }
  module->factory = factory();
  if (module->factory == nullptr) {
    error = "GetPluginFactory gave no factory";
    return nullptr;
  }
  return module;
}

// The order matters: the factory is released while the module is still initialised, and the
// library is unloaded last because both calls run its code.
Vst3Module::~Vst3Module() {
  if (factory) factory->release();
  if (exitProc) exitProc();
  if (handle) dlclose(handle);
}

// The reference obtained by the query belongs to the caller, who releases it. Null means the
// factory lacks this interface.
IPluginFactory3* Vst3Module::Factory3() const {
  void* object = nullptr;
  if (factory->queryInterface(IPluginFactory3::iid.Text(), &object) != kResultOk) return nullptr;
  return static_cast<IPluginFactory3*>(object);
}

// ---- instance ----

std::unique_ptr<Vst3Instance> Vst3Instance::Create(Vst3Module& module, const Uid& classId,
                                                   const Options& options, std::string& error) {
  // The instance fills in as the steps succeed. An early return destroys it, and the destructor
  // then takes down just the interfaces obtained so far.
  std::unique_ptr<Vst3Instance> instance(new Vst3Instance());
  Vst3Instance& i = *instance;
  void* object = nullptr;
  if (module.Factory()->createInstance(classId.Text(), IComponent::iid.Text(), &object) !=
          kResultOk ||
      object == nullptr) {
    error = "the factory made no component";
    return nullptr;
  }
  i.component = static_cast<IComponent*>(object);
  if (i.component->initialize(static_cast<IHostApplication*>(&i.application)) != kResultOk) {
    error = "the component did not initialise";
    return nullptr;
  }
  object = nullptr;
  if (i.component->queryInterface(IAudioProcessor::iid.Text(), &object) != kResultOk) {
    error = "the component has no audio processor";
    return nullptr;
  }
  i.processor = static_cast<IAudioProcessor*>(object);
  object = nullptr;
  // If the component itself answers for the controller, both are one object, already initialised
  // above. Otherwise the component names the controller's class, and the factory makes a second
  // object that needs its own initialize and, later, terminate.
  if (i.component->queryInterface(IEditController::iid.Text(), &object) == kResultOk) {
    i.controller = static_cast<IEditController*>(object);
  } else {
    TUID controllerId{};
    if (i.component->getControllerClassId(controllerId) != kResultOk ||
        module.Factory()->createInstance(controllerId, IEditController::iid.Text(), &object) !=
            kResultOk) {
      error = "no edit controller";
      return nullptr;
    }
    i.controller = static_cast<IEditController*>(object);
    i.separateController = true;
    i.controller->initialize(static_cast<IHostApplication*>(&i.application));
  }
  // Component and controller are joined where both offer a connection point.
  IConnectionPoint* componentPoint = nullptr;
  IConnectionPoint* controllerPoint = nullptr;
  i.component->queryInterface(IConnectionPoint::iid.Text(),
                              reinterpret_cast<void**>(&componentPoint));
  i.controller->queryInterface(IConnectionPoint::iid.Text(),
                               reinterpret_cast<void**>(&controllerPoint));
  if (componentPoint && controllerPoint) {
    componentPoint->connect(controllerPoint);
    controllerPoint->connect(componentPoint);
  }
  // The queries added a reference each, needed only for making the connection.
  if (componentPoint) componentPoint->release();
  if (controllerPoint) controllerPoint->release();
  i.controller->setComponentHandler(&i.handler);

  BusInfo bus{};
  if (i.component->getBusInfo(kAudio, kInput, 0, bus) != kResultOk) {
    error = "no input bus";
    return nullptr;
  }
  // The plug-in's own input bus decides the channel count, which later sizes both buses of each
  // process call.
  i.channels = bus.channelCount;
  SpeakerArrangement arrangement =
      i.channels == 2 ? kSpeakerArrangementStereo : kSpeakerArrangementMono;
  SpeakerArrangement outArrangement = arrangement;
  if (i.processor->setBusArrangements(&arrangement, 1, &outArrangement, 1) != kResultTrue) {
    error = "the processor refused its own arrangement";
    return nullptr;
  }
  // Block size, rate and sample format must be settled while the component is inactive, hence
  // before setActive. maxBlock is the upper limit for the blocks rendered later.
  ProcessSetup setup{kRealtime, options.sampleSize, options.maxBlock, options.rate};
  if (i.processor->setupProcessing(setup) != kResultOk) {
    error = "setupProcessing failed";
    return nullptr;
  }
  i.component->activateBus(kAudio, kInput, 0, 1);
  i.component->activateBus(kAudio, kOutput, 0, 1);
  if (i.component->setActive(1) != kResultOk || i.processor->setProcessing(1) != kResultOk) {
    error = "the component did not start";
    return nullptr;
  }
  return instance;
}

// Undoes the start in reverse: processing stops before the component is deactivated, and the
// interfaces are released after that. The null checks serve instances whose creation stopped
// halfway.
Vst3Instance::~Vst3Instance() {
  if (processor) processor->setProcessing(0);
  if (component) component->setActive(0);
  if (controller) {
    // The handler is a member of this instance, so the controller must let go of it before it
    // disappears.
    controller->setComponentHandler(nullptr);
    // A controller that shares the component's object is terminated below through the component;
    // doing it here too would terminate that object twice.
    if (separateController) controller->terminate();
    controller->release();
  }
  if (processor) processor->release();
  if (component) {
    component->terminate();
    component->release();
  }
}

void Vst3Instance::Process(float* const* in, float* const* out, int frames,
                           ParameterChanges* changes) {
  AudioBusBuffers inBus{};
  inBus.channelBuffers32 = const_cast<float**>(in);
  AudioBusBuffers outBus{};
  outBus.channelBuffers32 = const_cast<float**>(out);
  ProcessBuses(inBus, outBus, kSample32, frames, changes);
}

// Delivers the pending values without audio: the zeroed data means no buses and 0 samples. With
// nothing pending the processor is not called.
void Vst3Instance::Flush() {
  if (pending.getParameterCount() == 0) return;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.inputParameterChanges = &pending;
  processor->process(data);
  pending.Clear();
}

void Vst3Instance::Process64(double* const* in, double* const* out, int frames,
                             ParameterChanges* changes) {
  AudioBusBuffers inBus{};
  inBus.channelBuffers64 = const_cast<double**>(in);
  AudioBusBuffers outBus{};
  outBus.channelBuffers64 = const_cast<double**>(out);
  ProcessBuses(inBus, outBus, kSample64, frames, changes);
}

// One process call over the two buses, with `changes` or else the values set since the last
// call; changes of its own come after those pending values, which are flushed first.
void Vst3Instance::ProcessBuses(AudioBusBuffers& inBus, AudioBusBuffers& outBus, int32 sampleSize,
                                int frames, ParameterChanges* changes) {
  // Without this, older pending values would arrive in a later block and override the newer
  // changes.
  if (changes) Flush();
  inBus.numChannels = channels;
  outBus.numChannels = channels;
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = sampleSize;
  data.numSamples = frames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = changes ? changes : &pending;
  processor->process(data);
  // Cleared once delivered, so that the next block does not send the same values again. Changes
  // passed by the caller are left as they are.
  if (!changes) pending.Clear();
}

// Plays the input in blocks whose sizes cycle through the list, the last one cut to fit: 1000
// frames with {300, 500} run as 300, 500 and 200. Needs at least one channel and a positive block
// size. Input without frames still makes one call of 0 samples.
Audio Vst3Instance::Render(const Audio& input, const std::vector<int>& blocks, bool inPlace,
                           bool sample64, ParameterChanges* changes) {
  const std::size_t frames = input[0].size();
  Audio output(input.size(), std::vector<float>(frames));
  std::vector<std::vector<double>> in64(input.size()), out64(input.size());
  // Processing in place overwrites its input, so it works on a copy and the caller's audio stays
  // intact.
  Audio work = input;
  if (sample64) {
    for (std::size_t c = 0; c < input.size(); ++c) {
      in64[c].assign(input[c].begin(), input[c].end());
      out64[c].assign(frames, 0.0);
    }
  }
  std::vector<float*> in(input.size()), out(input.size());
  std::vector<double*> in64p(input.size()), out64p(input.size());
  std::size_t start = 0;
  for (std::size_t b = 0; start < frames || b == 0; ++b) {
    const int block = blocks[b % blocks.size()];
    const auto length = std::min(frames - start, static_cast<std::size_t>(block));
    for (std::size_t c = 0; c < input.size(); ++c) {
      in[c] = work[c].data() + start;
      out[c] = inPlace ? in[c] : output[c].data() + start;
      in64p[c] = in64[c].data() + start;
      out64p[c] = inPlace ? in64p[c] : out64[c].data() + start;
    }
    // The given changes go with the first block only, so their offsets count from the start of the
    // render; later blocks send whatever is pending.
    ParameterChanges* blockChanges = b == 0 ? changes : nullptr;
    if (sample64)
      Process64(in64p.data(), out64p.data(), static_cast<int>(length), blockChanges);
    else
      Process(in.data(), out.data(), static_cast<int>(length), blockChanges);
    start += length;
    if (frames == 0) break;
  }
  for (std::size_t c = 0; c < input.size(); ++c) {
    // The result is in the input buffers after processing in place, otherwise in the output ones;
    // 64-bit samples are narrowed to float for comparison.
    if (sample64)
      for (std::size_t s = 0; s < frames; ++s)
        output[c][s] = static_cast<float>(inPlace ? in64[c][s] : out64[c][s]);
    else if (inPlace)
      output[c] = work[c];
  }
  return output;
}

// The controller shows the value immediately, the processor gets it at offset 0 of the next
// process call or through Flush. A state read that should include it needs one of these first.
void Vst3Instance::SetNormalized(ParamID id, double normalized) {
  controller->setParamNormalized(id, normalized);
  pending.Add(id, 0, normalized);
}

// The controller parses the text; if it refuses, nothing is set or queued.
bool Vst3Instance::SetText(ParamID id, const std::string& text) {
  TChar buffer[128];
  CopyText16(text, buffer, 128);
  ParamValue normalized = 0.0;
  if (controller->getParamValueByString(id, buffer, normalized) != kResultOk) return false;
  SetNormalized(id, normalized);
  return true;
}

std::string Vst3Instance::Text(ParamID id, double normalized) {
  String128 text{};
  if (controller->getParamStringByValue(id, normalized, text) != kResultOk) return "(failed)";
  return ToUtf8(text);
}

std::vector<std::uint8_t> Vst3Instance::ComponentState() {
  MemoryStream stream;
  if (component->getState(&stream) != kResultOk) return {};
  return stream.Bytes();
}

// As a host does, it hands an accepted state to the controller as well, so that its values follow
// the component's. A refused state never reaches the controller.
tresult Vst3Instance::SetComponentState(const std::vector<std::uint8_t>& bytes) {
  MemoryStream stream(bytes);
  const tresult result = component->setState(&stream);
  if (result == kResultOk) {
    // The component has moved the first stream's position by reading, so the controller gets a new
    // one that starts at the beginning.
    MemoryStream again(bytes);
    controller->setComponentState(&again);
  }
  return result;
}

} // namespace korvel::test
