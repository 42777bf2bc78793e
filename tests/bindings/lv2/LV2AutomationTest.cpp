// Korvel.lv2 automated as a lilv host automates it: control ports written between run() calls,
// the host's bypass through the `enabled` port.

#include "HostAutomationCases.h"
#include "LV2TestSupport.h"
#include "equaliser/KorvelEngineMapping.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqEngine.h"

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

// The ports a host set before the first run() are where the plug-in starts, not where it glides
// to: the output is the bare engine's, set to the same values before its first sample, bit for
// bit.
TEST_F(LV2Automation, PortsSetBeforeTheFirstRunAreHeardFromTheFirstSampleWithNoRamp) {
  const struct {
    const char* symbol;
    double value;
  } ports[] = {{"drive", 4.0},     {"low_shelf_gain", 7.0},    {"mid_freq", 0.7},
               {"mid_gain", -5.0}, {"high_pass_freq", 60.0},   {"soft_tran", 0.6},
               {"phase", 1.0},     {"high_shelf_bypass", 1.0}, {"output", 2.0}};
  for (const char* uri : {kStereoUri, kMonoUri}) {
    SCOPED_TRACE(uri);
    auto instance = LilvTestInstance::Create(host, uri, 48000.0);
    ASSERT_TRUE(instance);
    EqEngine engine(48000.0);
    // The binding reads a port as the shortest decimal that gives its float, as a user typed
    // it: the values in the table, the defaults elsewhere.
    for (const ParameterRecord& record : kKorvelParameters) {
      double value = record.defaultValue;
      for (const auto& port : ports)
        if (std::strcmp(record.symbol, port.symbol) == 0) value = port.value;
      instance->Set(record.symbol, static_cast<float>(value));
      ApplyKorvelParameter(engine, record.index, value);
    }
    const Audio input = Noise(instance->Channels(), 4096);
    const Audio output = instance->Render(input, {512});
    std::vector<double> left(input[0].begin(), input[0].end());
    std::vector<double> right(input.back().begin(), input.back().end());
    const double* ins[] = {left.data(), right.data()};
    double* outs[] = {left.data(), right.data()};
    if (instance->Channels() == 2)
      engine.ProcessStereo(ins, outs, 4096);
    else
      engine.ProcessMono(ins, outs, 4096);
    Audio expected{std::vector<float>(left.begin(), left.end())};
    if (instance->Channels() == 2) expected.emplace_back(right.begin(), right.end());
    ASSERT_EQ(output, expected);
  }
}

} // namespace
} // namespace korvel::test
