// One instance driven from four threads at once for a few seconds, the way a host drives it: the
// audio thread renders, a host thread automates every parameter, the user-interface thread works
// the editor (drags, clicks, wheel, redraws) and another host thread saves and restores the state.
// Run under ThreadSanitizer, which stops at the first data race; the checks below catch what
// a race leaves behind in the other builds.

#include "HostedEditor.h"
#include "TemporaryHome.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace kw = korvel::window;
using Clock = std::chrono::steady_clock;

constexpr auto kDuration = std::chrono::seconds(3);
constexpr int kFrames = 256;

TEST(ThreadStress, AudioAutomationEditorAndStateTogether) {
  korvel::test::TemporaryHome home;
  korvel::test::HostedEditor hosted;
  std::string error;
  ASSERT_TRUE(hosted.Start(96, error)) << error;
  PluginInstance& instance = *hosted.instance;
  kw::HeadlessScreen& screen = *hosted.screen;
  const Clock::time_point end = Clock::now() + kDuration;
  const auto running = [end] { return Clock::now() < end; };

  std::atomic<long> blocks{0}, automated{0}, states{0};
  std::atomic<bool> finite{true}, statesAccepted{true};
  std::thread audio([&] {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
    std::vector<float> l(kFrames), r(kFrames), outL(kFrames), outR(kFrames);
    const float* in[] = {l.data(), r.data()};
    float* out[] = {outL.data(), outR.data()};
    while (running()) {
      for (int i = 0; i < kFrames; ++i) {
        l[i] = sample(random);
        r[i] = sample(random);
      }
      instance.Render(in, out, 1 + static_cast<int>(random() % kFrames));
      for (int i = 0; i < kFrames; ++i)
        if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) finite = false;
      blocks.fetch_add(1);
    }
  });
  // Values outside 0..1 and not-a-number among them: a host may send anything.
  std::thread automation([&] {
    std::mt19937 random(12);
    const double odd[] = {-0.5, 1.5, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    AAX_IEffectParameters& effect = instance.Effect();
    while (running()) {
      const std::string id = random() % 17 == 0 ? "" : std::to_string(1 + random() % 16);
      const double value = random() % 50 == 0 ? odd[random() % 4] : (random() % 1001) / 1000.0;
      effect.UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Automation);
      automated.fetch_add(1);
    }
  });
  std::thread state([&] {
    std::vector<unsigned char> first;
    instance.GetState(first);
    while (running()) {
      std::vector<unsigned char> bytes;
      if (instance.GetState(bytes) != AAX_SUCCESS) statesAccepted = false;
      const bool restoreFirst = states.load() % 8 == 0;
      if (instance.SetState(restoreFirst ? first : bytes) != AAX_SUCCESS) statesAccepted = false;
      states.fetch_add(1);
    }
  });

  // The user-interface thread: the one that made the screen and opened the editor.
  std::mt19937 random(13);
  long gestures = 0;
  while (running()) {
    const AAX_Point size = hosted.session->ViewSize();
    const kw::PointI at{static_cast<int>(random() % static_cast<unsigned>(size.horz)),
                        static_cast<int>(random() % static_cast<unsigned>(size.vert))};
    switch (random() % 4) {
    case 0:
      screen.Drag(hosted.session->View(), at, 0, static_cast<int>(random() % 81) - 40, 4);
      break;
    case 1:
      screen.Wheel(hosted.session->View(), at, random() % 2 ? 120 : -120);
      break;
    case 2:
      screen.ScriptMenuDismiss();
      screen.Click(hosted.session->View(), at);
      break;
    default:
      screen.AdvanceClock(25); // a redraw tick
      break;
    }
    instance.DeliverPending();
    hosted.session->Idle();
    if (++gestures % 256 == 0) instance.Automation().ClearEvents();
  }
  audio.join();
  automation.join();
  state.join();

  EXPECT_TRUE(finite);
  EXPECT_TRUE(statesAccepted);
  EXPECT_GT(blocks.load(), 0);
  EXPECT_GT(automated.load(), 0);
  EXPECT_GT(states.load(), 0);
  EXPECT_GT(gestures, 0);
  for (const PluginInstance::Parameter& parameter : instance.Parameters()) {
    const double normalized = instance.Normalized(parameter);
    EXPECT_TRUE(normalized >= 0.0 && normalized <= 1.0) << parameter.info.name << " " << normalized;
  }
}

} // namespace
