#pragma once

#include "LilvTestHost.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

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

// Seeded noise at half scale, the same on every run.
inline Audio Noise(int channels, int frames, unsigned seed = 1234) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  Audio audio(static_cast<std::size_t>(channels),
              std::vector<float>(static_cast<std::size_t>(frames)));
  for (auto& channel : audio)
    for (float& s : channel)
      s = sample(random);
  return audio;
}

} // namespace korvel::test
