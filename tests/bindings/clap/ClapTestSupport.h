#pragma once

#include "ClapTestHost.h"
#include "TemporaryHome.h"
#include "equaliser/KorvelParameters.h"

#include <gtest/gtest.h>
#include <memory>

namespace korvel::test {

inline constexpr char kStereoId[] = "com.pellwick.korvel";
inline constexpr char kMonoId[] = "com.pellwick.korvel.mono";
inline constexpr clap_id kHostBypassId = kParameterCount + 1;

inline constexpr clap_id IdOf(KorvelParameter index) {
  return static_cast<clap_id>(index + 1);
}

// Each test has a home folder of its own (the instances' presets folder lives below it) and the
// built Korvel.clap loaded through its entry.
class ClapTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    module = ClapTestModule::Load(KORVEL_CLAP_PATH, error);
    ASSERT_TRUE(module) << error;
  }

  // A plug-in made, initialised and (unless `rate` is 0) activated.
  std::unique_ptr<ClapTestPlugin> Plugin(const char* id = kStereoId, double rate = 48000.0,
                                         std::uint32_t maxFrames = 4096) {
    std::string error;
    auto plugin = ClapTestPlugin::Create(*module, host, id, error);
    EXPECT_TRUE(plugin) << error;
    if (plugin && rate > 0.0) {
      EXPECT_TRUE(plugin->Activate(rate, 1, maxFrames));
    }
    return plugin;
  }

  TemporaryHome home;
  ClapTestHost host;
  std::unique_ptr<ClapTestModule> module;
};

} // namespace korvel::test
