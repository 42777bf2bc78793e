#pragma once

#include <random>
#include <vector>

namespace korvel::test {

// Seeded noise at half scale, channels x frames, the same on every run.
inline std::vector<std::vector<float>> Noise(int channels, int frames, unsigned seed = 1234) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<std::vector<float>> audio(static_cast<std::size_t>(channels),
                                        std::vector<float>(static_cast<std::size_t>(frames)));
  for (auto& channel : audio)
    for (float& s : channel)
      s = sample(random);
  return audio;
}

} // namespace korvel::test
