// The editor bridge of the real module, opened the way a host opens it: the editor object from
// creation procedure 1 inside a plug-in window on the headless screen.

#include "AllocationCounter.h"
#include "HostedEditor.h"
#include "TemporaryHome.h"
#include "host/EditorSession.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/window/HeadlessScreen.h"

#include <atomic>
#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace kw = korvel::window;
using korvel::test::TemporaryHome;
using Event = HostAutomation::Event;

// Soft Tran's knob and the corner resizer, in editor pixels at 96 dpi.
constexpr kw::PointI kSoftTranKnob{696, 68};
// Eight pixels in from the right and bottom edges of the 740 by 190 editor, so it is right only at
// 96 dpi and before any resize.
constexpr kw::PointI kResizeGrip{732, 182};

// Hosts the real module for one test at a time. The three raw pointers are shortcuts into
// `hosted`, null until Start has run and no longer valid once Stop has been called. `home` is
// declared first, so it exists before the host objects and outlives them.
class EditorBridge : public ::testing::Test {
protected:
  // Returns void because ASSERT_TRUE leaves the function with a bare return. The shortcuts are
  // fetched anew on each call, since a test may stop and start the host several times.
  void Start(int dpi) {
    std::string error;
    ASSERT_TRUE(hosted.Start(dpi, error)) << error;
    screen = hosted.screen.get();
    instance = hosted.instance.get();
    session = hosted.session.get();
  }

  // One test also calls this itself, before its first Start and between rounds, and the framework
  // calls it again at the end. Stop therefore has to accept a host that is not running.
  void TearDown() override { hosted.Stop(); }

  // The parameter's normalized value as the plug-in holds it. The lookup result is used without a
  // check, so Start must have succeeded first.
  double SoftTran() { return instance->Normalized(*instance->FindParameter("16")); }

  TemporaryHome home;
  korvel::test::HostedEditor hosted;
  kw::HeadlessScreen* screen = nullptr;
  PluginInstance* instance = nullptr;
  EditorSession* session = nullptr;
};

TEST_F(EditorBridge, ReportsTheEditorSizeForEachScreenDensity) {
  for (const auto& c : korvel::test::kEditorSizes) {
    // Stops the previous round's host, so each density gets a new screen and editor and not a
    // resized one.
    TearDown();
    Start(c.dpi);
    const AAX_Point size = session->ViewSize();
    EXPECT_EQ(size.horz, static_cast<float>(c.width)) << c.dpi;
    EXPECT_EQ(size.vert, static_cast<float>(c.height)) << c.dpi;
    // The size the session reports and the size of the captured pixels are checked separately,
    // since either could be scaled without the other. The caller owns the surface and releases it
    // after the last read.
    cairo_surface_t* pixels = screen->CaptureWindow(session->View());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(pixels), c.width) << c.dpi;
    EXPECT_EQ(cairo_image_surface_get_height(pixels), c.height) << c.dpi;
    cairo_surface_destroy(pixels);
  }
}

TEST_F(EditorBridge, DragIsSeenByTheHostAsTouchSetsAndRelease) {
  Start(96);
  const double before = SoftTran();
  screen->Drag(session->View(), kSoftTranKnob, 0, -40, 5);
  const std::vector<Event> events = instance->Automation().Events();
  // A touch, a release and at least one set between them. This also guarantees that the entry
  // before the last, which is read at the end as the final value, exists and is a set.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, Event::Kind::Touch);
  EXPECT_EQ(events.back().kind, Event::Kind::Release);
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].id, "16") << i;
    if (i > 0 && i + 1 < events.size()) {
      EXPECT_EQ(events[i].kind, Event::Kind::Set) << i;
    }
  }
  // The drag has so far produced requests to the host; they are delivered here before the
  // parameter is read back. Upward movement is negative y, so the value must have risen.
  instance->DeliverPending();
  EXPECT_GT(SoftTran(), before);
  EXPECT_DOUBLE_EQ(SoftTran(), events[events.size() - 2].value);
}

// The audio thread keeps rendering while the editor is dragged and redrawn on the user-interface
// thread; the parameter changes the editor makes reach the engine, and the render calls still
// make no heap or lock call.
TEST_F(EditorBridge, RenderingWhileTheEditorAnimatesNeitherAllocatesNorLocks) {
  Start(96);
  // The buffers are allocated before the audio thread starts counting, and they hold 1024 samples,
  // the larger of the two block sizes rendered below.
  std::vector<float> left(1024, 0.25f), right(1024, -0.25f), outLeft(1024), outRight(1024);
  const float* in[] = {left.data(), right.data()};
  float* out[] = {outLeft.data(), outRight.data()};
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::size_t heapCalls = 0, lockCalls = 0;
  std::thread audio([&] {
    // The counter is created and read within the audio thread's own function. Its totals go into
    // plain variables, which the main thread reads only after the join, so they need no atomics.
    korvel::test::AllocationCounter counter;
    while (!stop.load()) {
      // Block sizes alternate between 1024 and 97, so the check also covers short blocks that are
      // no power of two.
      instance->Render(in, out, blocks.load() % 2 == 0 ? 1024 : 97);
      blocks.fetch_add(1);
    }
    heapCalls = counter.Count();
    lockCalls = counter.Locks();
  });
  // Runs at least 60 rounds and goes on until 100 blocks have been rendered, so a slow start of
  // the audio thread cannot leave the check with almost nothing to look at.
  for (int round = 0; round < 60 || blocks.load() < 100; ++round) {
    // Up 30 and then down 25 gains 5 pixels per pair, so the knob keeps changing and still ends
    // above zero, which the last check relies on.
    screen->Drag(session->View(), kSoftTranKnob, 0, round % 2 == 0 ? -30 : 25, 3);
    instance->DeliverPending();
    screen->AdvanceClock(25); // one tick of the redraw timer
    session->Idle();
  }
  // The flag has to be set before the join, because the audio loop ends on nothing else.
  stop.store(true);
  audio.join();
  EXPECT_EQ(heapCalls, 0u);
  EXPECT_EQ(lockCalls, 0u);
  EXPECT_GT(SoftTran(), 0.0) << "the drags reached the plug-in";
}

// Once the host accepts the press, the plug-in must not touch the parameter: no automation request
// is made and the value stays at its starting 0.
TEST_F(EditorBridge, HostThatTakesTheClickGetsItInsteadOfTheControl) {
  Start(96);
  session->Container().TakeParameterClicks(true);
  screen->Click(session->View(), kSoftTranKnob);
  ASSERT_FALSE(session->Container().MouseDowns().empty());
  EXPECT_EQ(session->Container().MouseDowns().front().id, "16");
  EXPECT_TRUE(instance->Automation().Events().empty());
  EXPECT_DOUBLE_EQ(SoftTran(), 0.0);
}

TEST_F(EditorBridge, ResizingThroughTheGripResizesTheHostWindow) {
  Start(96);
  // The pointer moves only sideways, yet the height follows the width: 814 / 740 = 1.1 and 190 *
  // 1.1 = 209. The requested size, the reported view size and the frame's window must all agree
  // afterwards.
  screen->Drag(session->View(), kResizeGrip, 74, 0, 2);
  session->Idle();
  ASSERT_FALSE(session->Container().SizeRequests().empty());
  const AAX_Point last = session->Container().SizeRequests().back();
  EXPECT_EQ(last.horz, 814.0f); // 74 pixels wider: scale 1.1
  EXPECT_EQ(last.vert, 209.0f);
  EXPECT_EQ(last.horz, session->ViewSize().horz);
  EXPECT_EQ(last.vert, session->ViewSize().vert);
  // The tolerance leaves room for both sides being rounded to whole pixels.
  EXPECT_NEAR(last.vert / last.horz, 190.0f / 740.0f, 0.002f);
  const kw::RectI frame = screen->GetWindowRect(session->Frame());
  EXPECT_EQ(frame.Width(), static_cast<int>(last.horz));
  EXPECT_EQ(frame.Height(), static_cast<int>(last.vert));

  // Withdrawing the container closes the editor window.
  session->Gui().SetViewContainer(nullptr);
  EXPECT_TRUE(screen->GetChildren(session->Frame()).empty());
}

TEST_F(EditorBridge, ClosingAndOpeningAgainReusesTheSameEditor) {
  Start(96);
  screen->Drag(session->View(), kSoftTranKnob, 0, -40, 5);
  instance->DeliverPending();
  const double moved = SoftTran();
  for (int round = 0; round < 2; ++round) {
    session->Reopen();
    // Exactly one child means that the old editor window went away and did not stay beneath the
    // new one. The parameter value must survive both rounds, because it belongs to the instance
    // and not to the window.
    ASSERT_EQ(screen->GetChildren(session->Frame()).size(), 1u) << round;
    EXPECT_DOUBLE_EQ(SoftTran(), moved);
  }
  // The reopened editor still drives its parameter.
  instance->Automation().ClearEvents();
  screen->Drag(session->View(), kSoftTranKnob, 0, -20, 2);
  EXPECT_FALSE(instance->Automation().Events().empty());
}

TEST(HostViewContainer, ARefusedSizeLeavesTheLastAcceptedOnePending) {
  kw::HeadlessScreen screen(kw::HeadlessScreenSettings{96, 96});
  const kw::WindowHandle frame = screen.CreateFrame({0, 0, 740, 190});
  HostViewContainer container(screen, frame);
  // The point holds the vertical size first, so this asks for 814 wide and 209 high.
  EXPECT_EQ(container.SetViewSize({209.0f, 814.0f}), AAX_SUCCESS);
  // A zero side, a value that is not a number and an absurdly large side are each refused, and
  // none may replace the size already waiting.
  for (const AAX_Point bad :
       {AAX_Point{0.0f, 900.0f}, AAX_Point{std::nanf(""), 900.0f}, AAX_Point{200.0f, 1e9f}})
    EXPECT_EQ(container.SetViewSize(bad), AAX_ERROR_INVALID_ARGUMENT);
  // Accepting a size does not move the window yet; that happens here, with the last accepted one.
  container.ApplyPendingSize();
  const kw::RectI bounds = screen.GetWindowRect(frame);
  EXPECT_EQ(bounds.Width(), 814);
  EXPECT_EQ(bounds.Height(), 209);
  // Refused requests are recorded too: one accepted plus three refused.
  EXPECT_EQ(container.SizeRequests().size(), 4u);
  screen.DestroyWindow(frame);
}

// A container without a native window.
class WindowlessContainer : public AAX_IViewContainer {
public:
  // The null window pointer is what this test is about: the editor then has no parent to open its
  // window in.
  void* GetPtr() override { return nullptr; }
  AAX_Result SetViewSize(const AAX_Point&) override {
    ++sizeCalls;
    return AAX_SUCCESS;
  }
  AAX_Result GetModifiers(std::uint32_t* bits) override {
    *bits = 0;
    return AAX_SUCCESS;
  }
  AAX_Result HandleParameterMouseDown(AAX_CParamID, std::uint32_t) override { return 1; }
  int sizeCalls = 0;
};

TEST_F(EditorBridge, ContainerWithoutAWindowOpensNothing) {
  Start(96);
  // The session's own container is withdrawn first, so the editor is closed and the window count
  // taken next is a clean baseline.
  session->Gui().SetViewContainer(nullptr);
  const std::size_t windows = screen->GetTopLevelWindows().size();
  WindowlessContainer windowless;
  // The call reports success although no window opens, so the host is not told of an error.
  EXPECT_EQ(session->Gui().SetViewContainer(&windowless), AAX_SUCCESS);
  EXPECT_EQ(screen->GetTopLevelWindows().size(), windows);
  EXPECT_TRUE(screen->GetChildren(session->Frame()).empty());
  // `windowless` is a local, so the editor has to let go of it before the test returns.
  session->Gui().SetViewContainer(nullptr);
}

TEST_F(EditorBridge, EditorObjectOfAnotherKindOfInstanceStaysEmpty) {
  Start(96);
  // An editor object connected to something that is not an instance of this binding has no
  // editor: it answers without effect and leaves the size alone.
  auto create = hosted.module->Effect()->ProcPtr(AAX_eProcPtrID_Create_EffectGUI);
  std::unique_ptr<AAX_IACFUnknown> object(create());
  void* found = nullptr;
  // Asks the new object for its editor interface. `object` keeps the ownership, and `gui` is used
  // only while it is alive.
  ASSERT_EQ(object->QueryInterface(AAX_IID_EffectGUI, &found), AAX_SUCCESS);
  auto* gui = static_cast<AAX_IEffectGUI*>(found);

  // Implements the parameter interface with fixed answers. Interface queries fail with a null
  // result, so nothing further can be reached through it.
  class Stranger : public AAX_IEffectParameters {
  public:
    AAX_Result QueryInterface(const AAX_UID&, void** out) override {
      *out = nullptr;
      return AAX_ERROR_UNIMPLEMENTED;
    }
    AAX_Result Initialize(AAX_IController*, AAX_IAutomationDelegate*) override { return 0; }
    AAX_Result Uninitialize() override { return 0; }
    AAX_Result GetNumberOfParameters(std::int32_t* n) const override {
      *n = 0;
      return 0;
    }
    AAX_Result GetMasterBypassParameter(AAX_IString*) const override { return 0; }
    AAX_Result GetParameterIDFromIndex(std::int32_t, AAX_IString*) const override { return -1; }
    AAX_Result GetParameterInfo(AAX_CParamID, AAX_SParameterInfo*) const override { return -1; }
    AAX_Result GetParameterNormalizedValue(AAX_CParamID, double*) const override { return -1; }
    AAX_Result GetParameterValueString(AAX_CParamID, AAX_IString*) const override { return -1; }
    AAX_Result GetParameterStringFromValue(AAX_CParamID, double, AAX_IString*) const override {
      return -1;
    }
    AAX_Result GetParameterNormalizedFromReal(AAX_CParamID, double, double*) const override {
      return -1;
    }
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID, double, AAX_EUpdateSource) override {
      return -1;
    }
    AAX_Result GetNumberOfChanges(std::int32_t*) const override { return -1; }
    AAX_Result GetNumberOfChunks(std::int32_t*) const override { return -1; }
    AAX_Result GetChunkIDFromIndex(std::int32_t, AAX_CTypeID*) override { return -1; }
    AAX_Result GetChunkSize(AAX_CTypeID, std::uint32_t*) override { return -1; }
    AAX_Result GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) override { return -1; }
    AAX_Result SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) override { return -1; }
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk*, bool*) override { return -1; }
    AAX_Result ResetFieldData(AAX_CFieldIndex, void*, std::uint32_t) override { return -1; }
  } stranger;

  ASSERT_EQ(gui->Initialize(&stranger), AAX_SUCCESS);
  // The two sides differ and are not zero, so a write or a swap would show. The first number is
  // the vertical side.
  AAX_Point size{12.0f, 34.0f};
  EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.vert, 12.0f);
  EXPECT_EQ(size.horz, 34.0f);
  const kw::WindowHandle frame = screen->CreateFrame({0, 0, 100, 100});
  HostViewContainer container(*screen, frame);
  EXPECT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_TRUE(screen->GetChildren(frame).empty());
  // `stranger` and `container` are declared after `object` and so are destroyed before it. The
  // editor object is disconnected here, while both still exist.
  gui->Uninitialize();
}

} // namespace
