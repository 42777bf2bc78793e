// The library classes of our AAX-shaped layer where they have behaviour of their own: tapers,
// display texts, parameters with and without an automation system, the master bypass id.

#include "platform/aax/AAX_CDisplayDelegates.h"
#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_CTaperDelegates.h"
#include "platform/aax/AAX_IController.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each row feeds one normalized value to three tapers. The last two rows lie outside 0..1 and must
// give the same results as the nearest end.
TEST(AAXTapers, MapNormalizedValuesToTheirRanges) {
  // Four states lie on 0..3, and the expected results are n * 3 rounded to the nearest: 0.16 gives
  // 0.48 and so 0, 0.17 gives 0.51 and so 1, and 0.5 gives 1.5 and so 2.
  const AAX_CStateTaperDelegate<std::int32_t> states(0, 3);
  // Spans 20 steps from -10: 0.16 lands on -6.8 and 0.17 on -6.6, and both round to -7, while 0.49
  // lands on -0.2 and rounds to 0.
  const AAX_CLinearTaperDelegate<std::int32_t> whole(-10, 10);
  // Switches at the middle: 0.49 is still false and 0.5 is already true.
  const AAX_CBinaryTaperDelegate<bool> binary;
  const struct {
    double n;
    std::int32_t state;
    std::int32_t whole;
    bool binary;
  } cases[] = {{0.0, 0, -10, false},  {0.16, 0, -7, false}, {0.17, 1, -7, false},
               {0.49, 1, 0, false},   {0.5, 2, 0, true},    {1.0, 3, 10, true},
               {-0.5, 0, -10, false}, {1.7, 3, 10, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(states.NormalizedToReal(c.n), c.state) << c.n;
    EXPECT_EQ(whole.NormalizedToReal(c.n), c.whole) << c.n;
    EXPECT_EQ(binary.NormalizedToReal(c.n), c.binary) << c.n;
  }
  EXPECT_DOUBLE_EQ(states.RealToNormalized(2), 2.0 / 3.0);
  // A real value above the range is limited to its top before it is normalized.
  EXPECT_DOUBLE_EQ(states.RealToNormalized(9), 1.0);
  // NaN compares false with everything, so simple limiting could let it through; the taper has to
  // answer with a state all the same, here the lowest.
  EXPECT_EQ(states.NormalizedToReal(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(AAXDisplays, TextsUnitsAndFallbacks) {
  AAX_CStringDisplayDelegate<std::int32_t> table;
  table.AddText(0, "off");
  table.AddText(1, "on");
  // A second text for a value already in the table, which must not replace the first.
  table.AddText(0, "Off");
  AAX_CString text;
  table.ValueToString(0, &text);
  EXPECT_EQ(text, std::string_view("off")) << "the first text for a value wins";
  table.ValueToString(7, &text);
  EXPECT_EQ(text, std::string_view("7")) << "a value without a text shows as its number";

  // The inner delegate writes the number with two decimals, so -3.456 becomes -3.46, and the
  // decorator puts the unit straight after it without a space.
  const AAX_CUnitDisplayDelegateDecorator<double> decibels(AAX_CNumberDisplayDelegate<double, 2>(),
                                                           "dB");
  decibels.ValueToString(-3.456, &text);
  EXPECT_EQ(text, std::string_view("-3.46dB"));
  EXPECT_STREQ(decibels.Unit(), "dB");
  // The caller owns the clone, hence the unique_ptr. It has to carry both the precision and the
  // unit of the original.
  std::unique_ptr<AAX_IDisplayDelegate<double>> copy(decibels.Clone());
  copy->ValueToString(0.0, &text);
  EXPECT_EQ(text, std::string_view("0.00dB"));
}

// Records the requests a parameter sends to the host.
class RecordingAutomation : public AAX_IAutomationDelegate {
public:
  // Like the other requests, this one is noted and reported as a success, but nothing is ever sent
  // back to the parameter. That is what lets a test see a value still waiting for the host.
  AAX_Result RegisterParameter(AAX_CParamID id) override {
    log.push_back(std::string("register ") + id);
    return AAX_SUCCESS;
  }
  AAX_Result PostSetValueRequest(AAX_CParamID id, double v) override {
    // std::to_string writes six decimals, so 0.5 is logged as 0.500000.
    log.push_back(std::string("set ") + id + " " + std::to_string(v));
    return AAX_SUCCESS;
  }
  AAX_Result PostTouchRequest(AAX_CParamID id) override {
    log.push_back(std::string("touch ") + id);
    return AAX_SUCCESS;
  }
  AAX_Result PostReleaseRequest(AAX_CParamID id) override {
    log.push_back(std::string("release ") + id);
    return AAX_SUCCESS;
  }
  // Holds all kinds of request in one list, so a test can check their order as well as their
  // content.
  std::vector<std::string> log;
};

TEST(AAXParameter, KeepsItsOwnValueAndAsksTheHostToChangeIt) {
  // On the range -12..12 the default 6.0 normalizes to (6 + 12) / 24 = 0.75.
  AAX_CParameter<double> gain("1", "Gain", 6.0, AAX_CLinearTaperDelegate<double>(-12.0, 12.0),
                              AAX_CNumberDisplayDelegate<double, 1>(), true);
  EXPECT_DOUBLE_EQ(gain.GetNormalizedValue(), 0.75);
  EXPECT_DOUBLE_EQ(gain.GetNormalizedDefaultValue(), 0.75);

  // Without a host the value is taken at once; NaN and values outside 0..1 are not.
  gain.SetNormalizedValue(0.25);
  // 0.25 of the 24 wide range above -12 is -6.
  EXPECT_DOUBLE_EQ(gain.GetValue(), -6.0);
  // NaN is dropped and the old value stays, whereas the 3.0 further down is limited to 1.0.
  gain.UpdateNormalizedValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(gain.GetNormalizedValue(), 0.25);
  gain.UpdateNormalizedValue(3.0);
  EXPECT_DOUBLE_EQ(gain.GetNormalizedValue(), 1.0);

  // With one, the value waits for the host's answer.
  RecordingAutomation automation;
  // The log expected below begins with a registration the test never asks for itself, so attaching
  // the delegate is enough to register the parameter.
  gain.SetAutomationDelegate(&automation);
  gain.Touch();
  gain.SetNormalizedValue(0.5);
  gain.Release();
  // Still the 1.0 from before: the 0.5 went out as a request that this delegate never answers.
  EXPECT_DOUBLE_EQ(gain.GetNormalizedValue(), 1.0);
  EXPECT_EQ(automation.log,
            (std::vector<std::string>{"register 1", "touch 1", "set 1 0.500000", "release 1"}));

  double asDouble = 0.0;
  bool asBool = false;
  EXPECT_TRUE(gain.GetValueAsDouble(&asDouble));
  // Normalized 1.0 is the top of the range, 12.0.
  EXPECT_DOUBLE_EQ(asDouble, 12.0);
  EXPECT_FALSE(gain.GetValueAsBool(&asBool)) << "a double parameter is not read as a bool";
}

// The library's part of an instance, with two parameters registered at initialisation. The
// bypass takes an identifier of its own, so finding it differs from finding nothing.
class TwoParameterEffect : public AAX_CEffectParameters {
public:
  // Starts with a text of its own, so that an answer written by the library can be told from no
  // answer at all.
  AAX_CString bypassIdSeenAtInit{"unset"};

protected:
  AAX_Result EffectInit() override {
    // Asked on purpose before either parameter is added; the test compares this answer with the
    // one it gets after initialisation.
    GetMasterBypassParameter(&bypassIdSeenAtInit);
    parameterManager.AddParameter(
        new AAX_CParameter<bool>("MB", "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                 AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true));
    parameterManager.AddParameter(
        new AAX_CParameter<double>("1", "Mix", 0.0, AAX_CLinearTaperDelegate<double>(0.0, 1.0),
                                   AAX_CNumberDisplayDelegate<double>(), true));
    return AAX_SUCCESS;
  }
};

// Answers every call with success and fixed values, which is all the effect needs to initialise
// here.
class NullController : public AAX_IController {
public:
  AAX_Result GetSampleRate(float* rate) const override {
    *rate = 44100.0f;
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(std::int32_t* f) const override {
    *f = 1;
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(std::int32_t* f) const override {
    *f = 1;
    return AAX_SUCCESS;
  }
  // The latency is not kept, so GetSignalLatency answers 0 whatever was set.
  AAX_Result SetSignalLatency(std::int32_t) override { return AAX_SUCCESS; }
  AAX_Result GetSignalLatency(std::int32_t* s) const override {
    *s = 0;
    return AAX_SUCCESS;
  }
};

TEST(AAXEffectParameters, LooksParametersUpByExactIdAndFindsTheBypass) {
  TwoParameterEffect effect;
  NullController controller;
  // A missing controller is refused, and the same effect can still be initialised properly
  // afterwards.
  EXPECT_EQ(effect.Initialize(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(effect.Initialize(&controller, nullptr), AAX_SUCCESS);
  EXPECT_EQ(effect.bypassIdSeenAtInit, std::string_view(""))
      << "before registration the library answers with the empty text";

  // Once registered, the bypass is found by its name and answers with its own identifier.
  AAX_CString id{"unset"};
  effect.GetMasterBypassParameter(&id);
  EXPECT_EQ(id, std::string_view("MB"));
  EXPECT_NE(effect.ParameterManager().GetParameterByID("MB"), nullptr);
  EXPECT_EQ(effect.ParameterManager().GetParameterByID(""), nullptr);
  // Near misses of the registered "1": neither a trailing space nor a leading zero is trimmed
  // away, and a null identifier finds nothing instead of failing.
  EXPECT_EQ(effect.ParameterManager().GetParameterByID("1 "), nullptr);
  EXPECT_EQ(effect.ParameterManager().GetParameterByID("01"), nullptr);
  EXPECT_EQ(effect.ParameterManager().GetParameterByID(nullptr), nullptr);

  // Without an automation system a plug-in's own set reaches its update path at once.
  ASSERT_EQ(effect.SetParameterNormalizedValue("1", 0.4), AAX_SUCCESS);
  double value = 0.0;
  effect.GetParameterNormalizedValue("1", &value);
  EXPECT_DOUBLE_EQ(value, 0.4);
  // The new value has also been marked for sending to the algorithm, not merely stored in the
  // parameter.
  EXPECT_TRUE(effect.PacketDispatcher().IsDirty("1"));
  // Only "MB" and "1" were registered, so setting any other identifier reports an error.
  EXPECT_EQ(effect.SetParameterNormalizedValue("2", 0.4), AAX_ERROR_INVALID_PARAMETER_ID);

  std::int32_t chunks = 0;
  effect.GetNumberOfChunks(&chunks);
  // TwoParameterEffect declares no chunk itself; the single one comes from the base class.
  EXPECT_EQ(chunks, 1);
}

} // namespace
