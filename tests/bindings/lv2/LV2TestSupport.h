#pragma once

#include "LilvTestHost.h"
#include "TemporaryHome.h"
#include "TestNoise.h"

#include <gtest/gtest.h>
#include <memory>

namespace korvel::test {

inline constexpr char kStereoUri[] = "urn:pellwick:korvel";
inline constexpr char kMonoUri[] = "urn:pellwick:korvel:mono";

// Each test has a home folder of its own (the instances' presets folder lives below it) and a
// lilv world that found the bundle in the build folder.
class LV2Test : public ::testing::Test {
protected:
  std::unique_ptr<LilvTestInstance> Instance(const char* uri = kStereoUri,
                                             HostFeatures features = HostFeatures::Full) {
    return LilvTestInstance::Create(host, uri, 48000.0, features);
  }

  TemporaryHome home;
  LilvTestHost host{KORVEL_LV2_PATH};
};

} // namespace korvel::test
