// The binding over a small plug-in of the tests' own: parameter bridge, gestures, render path,
// chunks and description, with the host's side played by the host library's objects.

#include "IPlug/PluginEntry.h"
#include "RecordingEditor.h"
#include "RecordingViewContainer.h"
#include "bindings/aax/AAX_CIPlugTaperDelegate.h"
#include "bindings/aax/IPlugAAX.h"
#include "bindings/aax/IPlugAAX_Describe.h"
#include "graphics/IGraphics.h"
#include "host/HostAutomation.h"
#include "host/HostController.h"
#include "host/HostDescription.h"
#include "host/HostTransport.h"
#include "platform/aax/AAX_CString.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Event = HostAutomation::Event;
using korvel::test::RecordingEditor;

// An editor whose window is open or closed as the test says.
class WindowedEditor : public RecordingEditor {
public:
  // The value 1 is no real window; the tests need only something that differs from
  // NativeWindow::None.
  NativeWindow GetWindow() const override {
    return open ? static_cast<NativeWindow>(1) : NativeWindow::None;
  }
  bool open = false;
};

// Three parameters: a gain in dB (double), a switch with two extra display texts, and a
// frequency with shape 2. Processing adds half the input to a one-pole low-pass of it, so the
// output depends on the history and a block cut in the wrong place shows.
class BindingPlug : public IPlugAAX {
public:
  static constexpr int kLatency = 2;

  // Parameter indexes start at 0 while the host's identifiers start at "1", so index 0 here is "1"
  // in the tests below; the empty identifier belongs to the bypass.
  BindingPlug()
      : IPlugAAX(3, "1-1 2-2", 1, "Binding Test", "", "Tester", 0x010203, FourCharCode("Bind"),
                 FourCharCode("Tstr"), kLatency) {
    GetParameter(0)->DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    GetParameter(1)->DefineBool("Switch", false);
    GetParameter(1)->AddDisplayText(0, "Off");
    GetParameter(1)->AddDisplayText(1, "On");
    GetParameter(2)->DefineDouble("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz", "", 2.0);
  }

  void Reset() override { ++resets; }
  // Keeps every call in order, repeats included, so tests can count notifications as well as see
  // which index they were for.
  void ParameterChanged(int index) override { changed.push_back(index); }
  // Both channels are always processed, so both pointers must be valid even for a mono insert.
  // Each input sample is read before its output is written, which lets the two share a buffer.
  // From a zero state, a constant input of 0.5 gives 0.125 + 0.25 = 0.375 first and then rises
  // towards 0.75.
  void ProcessDouble(double** in, double** out, int frames) override {
    for (int c = 0; c < 2; ++c) {
      for (int s = 0; s < frames; ++s) {
        state[c] += 0.25 * (in[c][s] - state[c]);
        out[c][s] = state[c] + 0.5 * in[c][s];
      }
    }
  }

  using IPlugAAX::EffectInit;
  using IPlugBase::AttachEditor;

  int resets = 0;
  std::vector<int> changed;
  // The filter memory of each channel carries over from block to block; Reset only counts and does
  // not clear it.
  double state[2] = {0.0, 0.0};
};

// Holds a plug-in together with the host objects it is initialised with. Members are destroyed in
// reverse order, so the plug-in goes first, while the controller, transport and automation it was
// given still exist. Keep plug declared last.
class AAXBinding : public ::testing::Test {
protected:
  void SetUp() override { Initialise(2); }

  // Can be called again inside a test to replace the stereo setup, as the mono test does. The
  // plug-in is replaced before the controller, so the old plug-in is gone before the controller it
  // was given.
  void Initialise(int channels) {
    plug = std::make_unique<BindingPlug>();
    const std::int32_t stem = StemFormatFor(channels);
    controller = std::make_unique<HostController>(48000.0f, stem, stem);
    ASSERT_EQ(plug->Initialize(controller.get(), &automation), AAX_SUCCESS);
  }

  // One render call through the render procedure, as a host makes it.
  void Render(const float* const* in, float* const* out, int frames) {
    // ResetFieldData stores the plug-in's pointer in this record, as a host would have it do
    // before rendering; a record left zeroed would name no plug-in.
    AAX_SIPlugPrivateData privateData{};
    plug->ResetFieldData(kPrivateDataField, &privateData, sizeof privateData);
    std::int32_t length = frames;
    AAX_SIPlugRenderInfo info{in,      out,        &length,      nullptr,
                              nullptr, &transport, &privateData, nullptr};
    // The procedure takes a begin and an end pointer over an array of records, so this range
    // renders exactly one instance.
    void* const records[1] = {&info};
    RenderProc(records, records + 1);
  }

  // Tests compare this with a count taken beforehand rather than with a fixed number, so changes
  // made during setup do not matter.
  std::int32_t Changes() {
    std::int32_t changes = 0;
    plug->GetNumberOfChanges(&changes);
    return changes;
  }

  std::string Text(const char* id, double normalized) {
    AAX_CString text;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(plug->GetParameterStringFromValue(id, normalized, &text), AAX_SUCCESS);
    return text.StdString();
  }

  HostAutomation automation;
  HostTransport transport{48000.0};
  std::unique_ptr<HostController> controller;
  std::unique_ptr<BindingPlug> plug;
};

TEST(AAXTaperDelegate, FollowsTheParameterCurve) {
  const AAX_CIPlugTaperDelegate linear(0.3, 8.0, 1.0);
  // Shape 1 is a straight line: 0.3 + 0.5 × 7.7 = 4.15. The two checks after it show that real
  // values outside 0.3 to 8.0 are clamped to the ends.
  EXPECT_NEAR(linear.NormalizedToReal(0.5), 4.15, 1e-12);
  EXPECT_DOUBLE_EQ(linear.RealToNormalized(10.0), 1.0);
  EXPECT_DOUBLE_EQ(linear.RealToNormalized(-3.0), 0.0);

  // Host and plug-in must agree on every normalized value, whatever the shape.
  for (const double shape : {0.5, 1.0, 2.0, 3.0}) {
    IPlugParameter p;
    p.DefineDouble("x", 0.0, -10.0, 30.0, 0.001, "", "", shape);
    // The delegate is built from the same range and shape as the parameter but computes on its
    // own, so a change to the curve in one of them has to be made in the other. With shape 2,
    // normalized 0.5 is -10 + 40 × 0.25 = 0 in both.
    const AAX_CIPlugTaperDelegate taper(-10.0, 30.0, shape);
    for (const double n : {0.0, 0.1, 0.37, 0.5, 0.99, 1.0}) {
      EXPECT_NEAR(taper.NormalizedToReal(n), p.FromNormalized(n), 1e-9) << shape << " " << n;
      EXPECT_NEAR(taper.RealToNormalized(p.FromNormalized(n)), n, 1e-9) << shape << " " << n;
    }
  }
  // Clone hands over a new object that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<AAX_ITaperDelegate<double>> copy(linear.Clone());
  EXPECT_DOUBLE_EQ(copy->GetMinimumValue(), 0.3);
  EXPECT_DOUBLE_EQ(copy->GetMaximumValue(), 8.0);
}

TEST_F(AAXBinding, EffectInitRegistersBypassFirstThenOneParameterPerIndex) {
  std::int32_t count = 0;
  plug->GetNumberOfParameters(&count);
  // Three parameters of the plug-in plus the bypass, which takes host index 0 and so shifts the
  // others up by one.
  ASSERT_EQ(count, 4);
  const char* expected[] = {"", "1", "2", "3"};
  for (int i = 0; i < count; ++i) {
    AAX_CString id;
    plug->GetParameterIDFromIndex(i, &id);
    EXPECT_EQ(id, std::string_view(expected[i]));
  }
  AAX_SParameterInfo bypass;
  ASSERT_EQ(plug->GetParameterInfo("", &bypass), AAX_SUCCESS);
  EXPECT_STREQ(bypass.name, "Master Bypass");
  EXPECT_EQ(bypass.steps, 2);
  EXPECT_EQ(bypass.type, AAX_eParameterType_Discrete);
  EXPECT_EQ(Text("", 0.0), "bypass");
  EXPECT_EQ(Text("", 1.0), "on");

  // The sample rate reaches the core, then Reset runs.
  EXPECT_DOUBLE_EQ(plug->SamplingRate(), 48000.0);
  EXPECT_EQ(plug->resets, 1);
  EXPECT_STREQ(plug->ParameterIdFor(2), "3");
  // Index 3 is one past the last parameter. The empty result is also the bypass's identifier, so
  // code that passes it on to the host must check for it first.
  EXPECT_STREQ(plug->ParameterIdFor(3), "");

  // A latency change reaches the host's controller as well as the core.
  plug->SetLatencySamples(5);
  std::int32_t latency = 0;
  controller->GetSignalLatency(&latency);
  EXPECT_EQ(latency, 5);
  EXPECT_EQ(plug->LatencySamples(), 5);

  // Initialising again keeps the one set of parameters.
  plug->Uninitialize();
  // The count staying at 4 shows that parameters are not registered a second time, while Reset
  // does run again.
  ASSERT_EQ(plug->Initialize(controller.get(), &automation), AAX_SUCCESS);
  plug->GetNumberOfParameters(&count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(plug->resets, 2);
}

// Expected texts follow from the ranges: 0.75 of the gain is -12 + 0.75 × 24 = 6, and 0.5 of the
// frequency is 20 + 19980 × 0.25 = 5015, shown without decimals because its step is 1.
TEST_F(AAXBinding, ParameterKindsMapToTapersStepsAndTexts) {
  AAX_SParameterInfo gain;
  ASSERT_EQ(plug->GetParameterInfo("1", &gain), AAX_SUCCESS);
  EXPECT_EQ(gain.valueType, AAX_eParameterValueType_Double);
  EXPECT_EQ(gain.type, AAX_eParameterType_Continuous);
  // A continuous parameter reports 128 steps whatever its own step size; 24 dB in steps of 0.1
  // would give 240.
  EXPECT_EQ(gain.steps, 128);
  EXPECT_STREQ(gain.unit, "dB");
  // The host shows the record's own display of the value: one decimal for a step of 0.1.
  EXPECT_EQ(Text("1", 0.75), "6.0dB");

  // DefineBool brings "off"/"on"; the two extra texts count as steps but the first text wins.
  AAX_SParameterInfo toggle;
  ASSERT_EQ(plug->GetParameterInfo("2", &toggle), AAX_SUCCESS);
  EXPECT_EQ(toggle.valueType, AAX_eParameterValueType_Int32);
  EXPECT_EQ(toggle.type, AAX_eParameterType_Discrete);
  EXPECT_EQ(toggle.steps, 4);
  EXPECT_EQ(Text("2", 0.0), "off");
  EXPECT_EQ(Text("2", 1.0), "on");

  // Shape 2: normalized 0.5 is a quarter of the way up.
  AAX_SParameterInfo freq;
  ASSERT_EQ(plug->GetParameterInfo("3", &freq), AAX_SUCCESS);
  // The inverse of the shape 2 curve: the default lies 980 of 19980 above the minimum, and the
  // square root of that share is about 0.221.
  EXPECT_NEAR(freq.defaultNormalized, std::sqrt((1000.0 - 20.0) / 19980.0), 1e-12);
  EXPECT_EQ(Text("3", 0.5), "5015Hz");
}

TEST_F(AAXBinding, HostValueSetsTheRecordPushesToTheEditorAndCountsEveryCall) {
  auto* editor = new RecordingEditor;
  plug->AttachEditor(editor);
  // Emptied after attaching, so that only the updates caused by the calls below are counted.
  editor->updates.clear();
  plug->changed.clear();
  const std::int32_t before = Changes();

  ASSERT_EQ(plug->UpdateParameterNormalizedValue("1", 0.25, AAX_eUpdateSource_Automation),
            AAX_SUCCESS);
  // -12 + 0.25 × 24 = -6. The record holds the plain value, while the editor and the host's own
  // object get the normalized 0.25.
  EXPECT_DOUBLE_EQ(plug->GetParameter(0)->Value(), -6.0);
  ASSERT_EQ(editor->updates.size(), 1u);
  EXPECT_EQ(editor->updates[0].index, 0);
  EXPECT_DOUBLE_EQ(editor->updates[0].value, 0.25);
  EXPECT_TRUE(editor->updates[0].isNormalized);
  EXPECT_EQ(plug->changed, std::vector<int>{0});
  double stored = 0.0;
  plug->GetParameterNormalizedValue("1", &stored);
  EXPECT_DOUBLE_EQ(stored, 0.25);
  EXPECT_TRUE(plug->PacketDispatcher().IsDirty("1"));

  // The same value again still counts as a change.
  plug->UpdateParameterNormalizedValue("1", 0.25, AAX_eUpdateSource_Automation);
  EXPECT_EQ(Changes(), before + 2);

  // The bypass updates only its own object; unknown identifiers change nothing.
  plug->UpdateParameterNormalizedValue("", 1.0, AAX_eUpdateSource_Automation);
  // The bypass raises the host's change count but causes no ParameterChanged call, so the two
  // counters part here.
  EXPECT_EQ(plug->changed.size(), 2u);
  EXPECT_EQ(Changes(), before + 3);
  // These are one below the first identifier, one past the last, digits followed by other text, a
  // number too large for 32 bits, and a parameter's name in place of its identifier.
  for (const char* unknown : {"0", "4", "01x", "99999999999", "Gain"}) {
    EXPECT_EQ(plug->UpdateParameterNormalizedValue(unknown, 0.5, AAX_eUpdateSource_Automation),
              AAX_ERROR_INVALID_PARAMETER_ID)
        << unknown;
  }
  EXPECT_EQ(Changes(), before + 3);
  EXPECT_EQ(plug->changed.size(), 2u);

  // Values out of range reach the editor clamped, as the record holds them; NaN reaches nobody.
  editor->updates.clear();
  plug->UpdateParameterNormalizedValue("1", 7.0, AAX_eUpdateSource_Automation);
  plug->UpdateParameterNormalizedValue("3", -2.0, AAX_eUpdateSource_Automation);
  ASSERT_EQ(editor->updates.size(), 2u);
  EXPECT_EQ(editor->updates[0].value, 1.0);
  EXPECT_EQ(editor->updates[1].value, 0.0);
  EXPECT_DOUBLE_EQ(plug->GetParameter(0)->Value(), 12.0);
  EXPECT_EQ(plug->UpdateParameterNormalizedValue("1", std::nan(""), AAX_eUpdateSource_Automation),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(editor->updates.size(), 2u);
  // Two calls with 0.25 and two clamped ones make four; the bypass, the unknown identifiers and
  // NaN add none. The change count below is one higher because it includes the bypass.
  EXPECT_EQ(plug->changed.size(), 4u);
  EXPECT_EQ(Changes(), before + 5);
  EXPECT_DOUBLE_EQ(plug->GetParameter(0)->Value(), 12.0);
}

// Goes through the combinations in turn: neither container nor window, a container with the window
// closed, both present, and the window open with no container. Only the third may reach the host.
TEST_F(AAXBinding, EditorSizeReachesTheHostOnlyWhileTheWindowIsOpen) {
  auto* editor = new WindowedEditor;
  plug->AttachEditor(editor);
  korvel::test::RecordingViewContainer container;
  plug->ReportEditorSize(800, 205);
  editor->SetViewContainer(&container);
  plug->ReportEditorSize(810, 207);
  EXPECT_TRUE(container.sizes.empty());
  editor->open = true;
  plug->ReportEditorSize(814, 209);
  ASSERT_EQ(container.sizes.size(), 1u);
  EXPECT_EQ(container.sizes[0], (std::pair<double, double>{814.0, 209.0}));
  // The container is a local of this test while the plug-in outlives the body, so detaching it
  // also keeps the editor from holding a pointer to a destroyed object.
  editor->SetViewContainer(nullptr);
  plug->ReportEditorSize(900, 231);
  EXPECT_EQ(container.sizes.size(), 1u);
}

// The editor's side of a change: it goes to the host as events under the identifier "1", and the
// plug-in's own notification follows only when the host sends the value back. One gesture may hold
// many sets but has a single touch and a single release.
TEST_F(AAXBinding, EditorDragIsOneTouchSetsThatWaitForTheEchoAndOneRelease) {
  plug->changed.clear();
  plug->BeginParameterGesture(0);
  plug->SetParameterFromUi(0, 0.6);
  plug->SetParameterFromUi(0, 0.7);
  plug->EndParameterGesture(0);

  const std::vector<Event> events = automation.Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Event::Kind::Touch);
  EXPECT_EQ(events[1].kind, Event::Kind::Set);
  EXPECT_DOUBLE_EQ(events[1].value, 0.6);
  EXPECT_EQ(events[2].kind, Event::Kind::Set);
  EXPECT_DOUBLE_EQ(events[2].value, 0.7);
  EXPECT_EQ(events[3].kind, Event::Kind::Release);
  for (const Event& e : events)
    EXPECT_EQ(e.id, "1");

  // The record moved at once, but ParameterChanged waits for the host's echo.
  EXPECT_NEAR(plug->GetParameter(0)->Value(), 4.8, 1e-12);
  EXPECT_TRUE(plug->changed.empty());
  // Plays the host returning the queued sets. They are not merged, so two sets give two
  // notifications even though only the last value remains.
  automation.DeliverPending(*plug);
  EXPECT_EQ(plug->changed, (std::vector<int>{0, 0}));

  // Indexes without a host parameter reach nobody, in particular not the empty bypass id.
  automation.ClearEvents();
  // 7 and 3 lie past the last index and -1 before the first. If their empty identifier were sent
  // on, these calls would operate the bypass.
  plug->BeginParameterGesture(7);
  plug->SetParameterFromUi(-1, 1.0);
  plug->SendParameterToHost(3, 1.0);
  EXPECT_TRUE(automation.Events().empty());
}

TEST_F(AAXBinding, MasterBypassPassesTheInputDelayedByTheLatency) {
  plug->UpdateParameterNormalizedValue("", 1.0, AAX_eUpdateSource_Automation);
  float inL[] = {1, 2, 3, 4, 5};
  float inR[] = {-1, -2, -3, -4, -5};
  float outL[5] = {};
  float outR[5] = {};
  const float* in[] = {inL, inR};
  float* out[] = {outL, outR};
  Render(in, out, 5);
  // With a latency of 2 the first two outputs come from the empty delay line, and inputs 4 and 5
  // are still inside it when the block ends. Processing would have given 0.75 as the first left
  // sample, so the zeros also show that it was skipped.
  const float expectedL[] = {0, 0, 1, 2, 3};
  const float expectedR[] = {0, 0, -1, -2, -3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(outL[i], expectedL[i]) << i;
    EXPECT_FLOAT_EQ(outR[i], expectedR[i]) << i;
  }
}

TEST_F(AAXBinding, MonoInsertTouchesOnlyTheFirstBuffers) {
  Initialise(1);
  std::vector<float> in0(64, 0.5f);
  // 7 and 9 are markers that the processing cannot produce from an input of 0.5, whose output
  // stays between 0.375 and 0.75. Any other value in the second buffers therefore means they were
  // written.
  std::vector<float> in1(64, 7.0f);
  std::vector<float> out0(64, 9.0f);
  std::vector<float> out1(64, 9.0f);
  const float* in[] = {in0.data(), in1.data()};
  float* out[] = {out0.data(), out1.data()};
  Render(in, out, 64);
  EXPECT_FALSE(plug->InputConnected(1));
  EXPECT_NE(out0[10], 9.0f);
  for (float v : out1)
    ASSERT_EQ(v, 9.0f);
  for (float v : in1)
    ASSERT_EQ(v, 7.0f);
}

TEST_F(AAXBinding, TransportQueriesReportTheLastRenderCall) {
  int numerator = -1;
  int denominator = -1;
  // Before any render call there is no transport to ask, so the queries answer with zeros.
  EXPECT_EQ(plug->SamplePosition(), 0);
  EXPECT_EQ(plug->Tempo(), 0.0);
  plug->TimeSignature(numerator, denominator);
  EXPECT_EQ(numerator, 0);

  transport.Advance(48000);
  float silence[16] = {};
  const float* in[] = {silence, silence};
  float outL[16];
  float outR[16];
  float* out[] = {outL, outR};
  Render(in, out, 16);
  // The position is that of the block's first sample; the 16 frames just rendered are not added.
  EXPECT_EQ(plug->SamplePosition(), 48000);
  EXPECT_EQ(plug->Tempo(), 120.0);
  plug->TimeSignature(numerator, denominator);
  EXPECT_EQ(numerator, 4);
  EXPECT_EQ(denominator, 4);
  TimeInfo info;
  plug->GetTimeInfo(info);
  EXPECT_DOUBLE_EQ(info.samplePosition, 48000.0);
  EXPECT_DOUBLE_EQ(info.beatPosition, 2.0); // one second at 120 beats per minute
  EXPECT_FALSE(info.playing);
}

TEST_F(AAXBinding, ResetFieldDataFillsThePrivateDataAndZeroesEverythingElse) {
  AAX_SIPlugPrivateData data{};
  EXPECT_EQ(plug->ResetFieldData(6, &data, 8), AAX_SUCCESS);
  // The cast matters: with several base classes the address of the AAX_CIPlugParameters part can
  // differ from that of the whole object, and the stored pointer must be the former.
  EXPECT_EQ(data.effect, static_cast<AAX_CIPlugParameters*>(plug.get()));

  unsigned char bytes[8];
  std::memset(bytes, 0xAB, sizeof bytes);
  // Only four of the eight bytes are handed over, so byte 4 keeping 0xAB shows that the given size
  // is respected.
  EXPECT_EQ(plug->ResetFieldData(3, bytes, 4), AAX_SUCCESS);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(bytes[4], 0xAB);

  // A private-data field of the wrong size is only zeroed.
  std::memset(bytes, 0xAB, sizeof bytes);
  // Storing a pointer in a four-byte field would run past its end, so the size is checked before
  // the field is filled.
  EXPECT_EQ(plug->ResetFieldData(6, bytes, 4), AAX_SUCCESS);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[4], 0xAB);
}

// A chunk record as a host allocates it: `capacity` data bytes, then guard bytes.
class ChunkRecord {
public:
  // 64-bit words give the record suitable alignment. Dividing by 8 can drop up to 7 bytes, and the
  // 4 extra words (32 bytes) make up for that and for the 16 guard bytes. record and end point
  // into storage, so a copy of this object would still refer to the original's memory.
  explicit ChunkRecord(std::uint32_t capacity)
      : storage(AAX_SPlugInChunkAllocationSize(capacity) / 8 + 4, kGuard) {
    record = new (storage.data()) AAX_SPlugInChunk;
    // The host announces the room it has in fSize, and GetChunk replaces that with the number of
    // bytes it wrote.
    record->fSize = capacity;
    end = reinterpret_cast<unsigned char*>(record->fData) + std::max(capacity, 8u);
    std::memset(end, 0xEE, 16);
  }
  AAX_SPlugInChunk* operator->() { return record; }
  AAX_SPlugInChunk* get() { return record; }
  bool GuardIntact() const {
    for (int i = 0; i < 16; ++i)
      if (end[i] != 0xEE) return false;
    return true;
  }

private:
  // Only zero-fills the storage before the record is placed in it; the bytes GuardIntact looks for
  // are the 0xEE ones written by the constructor.
  static constexpr std::uint64_t kGuard = 0;
  std::vector<std::uint64_t> storage;
  AAX_SPlugInChunk* record;
  unsigned char* end;
};

TEST_F(AAXBinding, ChunkRoundTripRestoresEveryValueAndCountsOneChange) {
  AAX_CTypeID id = 1;
  EXPECT_EQ(plug->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  // The identifier started as 1, so the zero shows that a failed call clears its output.
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(plug->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, FourCharCode("Bind"));

  plug->UpdateParameterNormalizedValue("1", 0.75, AAX_eUpdateSource_Automation);
  plug->UpdateParameterNormalizedValue("2", 1.0, AAX_eUpdateSource_Automation);
  std::uint32_t size = 0;
  ASSERT_EQ(plug->GetChunkSize(id, &size), AAX_SUCCESS);
  // One 8-byte double for each of the three parameters; the bypass is not part of the chunk.
  EXPECT_EQ(size, 24u);
  ChunkRecord saved(size);
  ASSERT_EQ(plug->GetChunk(id, saved.get()), AAX_SUCCESS);
  EXPECT_EQ(saved->fSize, 24u);
  EXPECT_TRUE(saved.GuardIntact());

  bool equal = false;
  ASSERT_EQ(plug->CompareActiveChunk(saved.get(), &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);

  // Both values are moved away from the saved ones, so the checks after SetChunk can pass only if
  // it really restored them.
  plug->UpdateParameterNormalizedValue("1", 0.5, AAX_eUpdateSource_Automation);
  plug->UpdateParameterNormalizedValue("2", 0.0, AAX_eUpdateSource_Automation);
  plug->CompareActiveChunk(saved.get(), &equal);
  EXPECT_FALSE(equal);

  automation.ClearEvents();
  const std::int32_t before = Changes();
  ASSERT_EQ(plug->SetChunk(id, saved.get()), AAX_SUCCESS);
  // A restored chunk counts once as a whole, unlike separate updates, which count once per call.
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_DOUBLE_EQ(plug->GetParameter(0)->Value(), 6.0);
  EXPECT_DOUBLE_EQ(plug->GetParameter(1)->Value(), 1.0);
  // The host hears every restored value.
  const std::vector<Event> events = automation.Events();
  // The frequency is announced too, although it never changed. Events carry normalized values, so
  // the gain appears as 0.75 here and as 6 dB in the record.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].id, "1");
  EXPECT_DOUBLE_EQ(events[0].value, 0.75);
  EXPECT_EQ(events[2].id, "3");
}

TEST_F(AAXBinding, ChunksOfOtherIdsOrTooSmallRecordsAreRefused) {
  const AAX_CTypeID foreign = FourCharCode("Othr");
  std::uint32_t size = 99;
  EXPECT_EQ(plug->GetChunkSize(foreign, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);
  ChunkRecord record(64);
  EXPECT_EQ(plug->GetChunk(foreign, record.get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(plug->SetChunk(foreign, record.get()), AAX_ERROR_INVALID_CHUNK_ID);
  record->fChunkID = foreign;
  bool equal = false;
  // A chunk with another identifier says nothing about this plug-in's state, so it is reported as
  // equal and not as an unsaved difference. equal starts out false, so the result must come from
  // the call.
  EXPECT_EQ(plug->CompareActiveChunk(record.get(), &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);

  // A record smaller than the state is left alone instead of overrun.
  ChunkRecord small(20);
  // 20 bytes cannot hold the 24 of the state. The capacity in fSize must survive as well as the
  // guard.
  EXPECT_EQ(plug->GetChunk(plug->UniqueId(), small.get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_TRUE(small.GuardIntact());
  EXPECT_EQ(small->fSize, 20u);

  // A chunk too short to hold the parameter block compares as different.
  ChunkRecord full(24);
  ASSERT_EQ(plug->GetChunk(plug->UniqueId(), full.get()), AAX_SUCCESS);
  // The data is still identical, so the shortened length alone has to make the comparison fail.
  full->fSize = 16;
  plug->CompareActiveChunk(full.get(), &equal);
  EXPECT_FALSE(equal);
}

TEST(AAXDescription, StemFormatsCarryTheChannelCount) {
  // The low 16 bits hold the channel count, as in 0x00080007 for seven channels, while the high
  // half does not always equal it. Counts outside 1 to 8 share one value whose low half is 0.
  const struct {
    int channels;
    std::uint32_t format;
  } cases[] = {{0, 0xFF9C0000}, {1, 0x00000001}, {2, 0x00010002}, {3, 0x00020003},
               {4, 0x00040004}, {5, 0x00050005}, {6, 0x00060006}, {7, 0x00080007},
               {8, 0x000C0008}, {9, 0xFF9C0000}, {-1, 0xFF9C0000}};
  for (const auto& c : cases) {
    // The function's result is signed and 0xFF9C0000 would be negative in it, so it is compared as
    // unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(StemFormatFor(c.channels)), c.format) << c.channels;
    if (c.channels >= 1 && c.channels <= 8) {
      EXPECT_EQ(AAX_STEM_FORMAT_CHANNEL_COUNT(StemFormatFor(c.channels)), c.channels);
    }
  }
}

} // namespace

// The binding's two needs from a plug-in, for the tests' own: its description and its factory.
const PluginDescription& PluginInfo() {
  // Built once, on the first call, so the returned reference stays valid for the rest of the run.
  // Its name, maker, version, channel configuration and latency repeat what BindingPlug passes to
  // its base class and must be changed together with them.
  static const PluginDescription description = [] {
    PluginDescription d;
    d.name = "Binding Test";
    d.maker = "Tester";
    d.version = 0x010203;
    d.channelConfig = "1-1 2-2";
    d.latencySamples = BindingPlug::kLatency;
    return d;
  }();
  return description;
}

IPlugBase* MakePlugin() {
  // Each call makes a new instance that passes to the caller. The fixture does not come through
  // here but creates its BindingPlug directly, because it needs the concrete type.
  return new BindingPlug;
}
