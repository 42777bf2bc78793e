#pragma once

#include "TemporaryHome.h"
#include "TestNoise.h"
#include "Vst3TestHost.h"
#include "equaliser/KorvelInfo.h"

#include <gtest/gtest.h>
#include <memory>

namespace korvel::test {

inline vst3::Uid ClassId(int index) {
  vst3::Uid uid{};
  std::memcpy(uid.bytes, KorvelInfo().vst3.processorIds[static_cast<std::size_t>(index)].data(),
              16);
  return uid;
}

// Each test has a home folder of its own (the instances' presets folder lives below it) and the
// bundle from the build folder loaded.
class Vst3Test : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    module = Vst3Module::Load(KORVEL_VST3_BUNDLE, error);
    ASSERT_TRUE(module) << error;
  }

  // channels 2: "Korvel", 1: "Korvel Mono".
  std::unique_ptr<Vst3Instance> Instance(int channels = 2, Vst3Instance::Options options = {}) {
    std::string error;
    auto instance = Vst3Instance::Create(*module, ClassId(channels == 2 ? 0 : 1), options, error);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  TemporaryHome home;
  std::unique_ptr<Vst3Module> module;
};

} // namespace korvel::test
