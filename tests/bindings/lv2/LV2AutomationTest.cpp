// Korvel.lv2 automated as a lilv host automates it: control ports written between run() calls,
// the host's bypass through the `enabled` port.

#include "HostAutomationCases.h"
#include "LV2TestSupport.h"
#include "equaliser/KorvelParameters.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace korvel::test {
namespace {

using namespace automation;

class LV2Plugin : public AutomatedPlugin {
public:
  explicit LV2Plugin(std::unique_ptr<LilvTestInstance> instance) : instance(std::move(instance)) {}

  void Set(const char* name, double value) override {
    if (std::strcmp(name, "Master Bypass") == 0)
      return instance->Set("enabled", value > 0.0 ? 0.0f : 1.0f);
    for (const ParameterRecord& record : kKorvelParameters)
      if (std::strcmp(record.name, name) == 0)
        return instance->Set(record.symbol, static_cast<float>(value));
    ADD_FAILURE() << "no parameter " << name;
  }
  void Render(const float* const* inputs, float* const* outputs, int frames) override {
    instance->Run(inputs, outputs, static_cast<std::uint32_t>(frames));
  }

private:
  std::unique_ptr<LilvTestInstance> instance;
};

class LV2Automation : public LV2Test {
protected:
  PluginFactory Factory() {
    return [this](double rate, int channels) -> std::unique_ptr<AutomatedPlugin> {
      auto instance = LilvTestInstance::Create(host, channels == 2 ? kStereoUri : kMonoUri, rate);
      if (!instance) return nullptr;
      return std::make_unique<LV2Plugin>(std::move(instance));
    };
  }
};

TEST_F(LV2Automation, FrequencyMovesStayAsLoudAsTheSettingsTheyMoveBetween) {
  ExpectFrequencyMovesAsLoudAsTheirSettings(Factory());
}

TEST_F(LV2Automation, GainStepsAndSwitchTogglesDoNotClick) {
  ExpectGainStepsAndTogglesDoNotClick(Factory());
}

TEST_F(LV2Automation, AnOutputSweepInBlocksLeavesNoStairs) {
  ExpectAnOutputSweepInBlocksLeavesNoStairs(Factory());
}

} // namespace
} // namespace korvel::test
