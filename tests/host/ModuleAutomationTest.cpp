// The module automated as a host automates it: every value through the host's parameter path
// (UpdateParameterNormalizedValue) before the block it applies to, the master bypass among them.

#include "AllocationCounter.h"
#include "HostAutomationCases.h"
#include "HostedEditor.h"
#include "TemporaryHome.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvel::test::Channels;
using namespace korvel::test::automation;

// Sends a value only when it differs from the one the host holds, as a host plays a lane.
class ModulePlugin : public AutomatedPlugin {
public:
  explicit ModulePlugin(std::unique_ptr<PluginInstance> instance) : instance(std::move(instance)) {}

  void Set(const char* name, double value) override {
    const PluginInstance::Parameter* p = instance->FindParameter(name);
    double normalized = 0.0;
    ASSERT_TRUE(p && instance->NormalizedFromReal(*p, value, normalized)) << name << " " << value;
    if (instance->Normalized(*p) != normalized) instance->SetNormalized(*p, normalized);
  }
  void Render(const float* const* inputs, float* const* outputs, int frames) override {
    instance->Render(inputs, outputs, frames);
  }

private:
  std::unique_ptr<PluginInstance> instance;
};

class ModuleAutomation : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    module = korvel::test::LoadKorvelModule(error);
    ASSERT_TRUE(module) << error;
  }

  PluginFactory Factory() {
    return [this](double rate, int channels) -> std::unique_ptr<AutomatedPlugin> {
      std::string error;
      auto instance = PluginInstance::Create(*module, channels, rate, error);
      EXPECT_TRUE(instance) << error;
      if (!instance) return nullptr;
      return std::make_unique<ModulePlugin>(std::move(instance));
    };
  }

  korvel::test::TemporaryHome home;
  std::unique_ptr<PluginModule> module;
};

TEST_F(ModuleAutomation, FrequencyMovesStayAsLoudAsTheSettingsTheyMoveBetween) {
  ExpectFrequencyMovesAsLoudAsTheirSettings(Factory());
}

TEST_F(ModuleAutomation, GainStepsAndSwitchTogglesDoNotClick) {
  ExpectGainStepsAndTogglesDoNotClick(Factory());
}

TEST_F(ModuleAutomation, AnOutputSweepInBlocksLeavesNoStairs) {
  ExpectAnOutputSweepInBlocksLeavesNoStairs(Factory());
}

// A host automating every parameter, the master bypass among them: before each block every
// value moves between a quarter and three quarters of its range, so ramps, band designs and
// fades are always under way. The render calls allocate and lock nothing (the host's own
// parameter path, which takes its automation lock, is left out of the count).
TEST_F(ModuleAutomation, EveryParameterMovingEveryBlockRendersWithoutAllocatingOrLocking) {
  for (const int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    std::string error;
    auto instance = PluginInstance::Create(*module, channels, 48000.0, error);
    ASSERT_TRUE(instance) << error;
    const Channels input = OnEveryChannel(WhiteNoise(256, 0.5), channels);
    Channels output(input.size(), std::vector<float>(256));
    const float* in[] = {input[0].data(), input.back().data()};
    float* out[] = {output[0].data(), output.back().data()};
    instance->Render(in, out, 256);
    std::size_t allocations = 0, locks = 0;
    for (int block = 0; block < 64; ++block) {
      for (const PluginInstance::Parameter& p : instance->Parameters())
        instance->SetNormalized(p, block % 2 == 0 ? 0.75 : 0.25);
      korvel::test::AllocationCounter counter;
      instance->Render(in, out, 256);
      allocations += counter.Count();
      locks += counter.Locks();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
  }
}

} // namespace
