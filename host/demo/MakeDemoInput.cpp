// korvel-demo-input OUT.wav [SECONDS]: writes the demo input for `make demo`, a few seconds of
// stereo material with something for every band: a kick and a snare-like noise burst on a
// steady beat, a hi-hat tick, a bass line and a two-note pad. Deterministic (fixed noise seed).

#include "host/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;
constexpr double kBeat = 0.5; // seconds, 120 beats per minute

// A small linear congruential generator, so the noise is the same on every machine.
class Noise {
public:
  double Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
  }

private:
  std::uint64_t state = 0x4B6F7276ull;
};

double Kick(double t) {
  if (t < 0.0 || t > 0.35) return 0.0;
  const double phase = 2.0 * kPi * (45.0 * t + 60.0 * (1.0 - std::exp(-t * 30.0)) / 30.0);
  return 0.9 * std::sin(phase) * std::exp(-t * 9.0);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: korvel-demo-input OUT.wav [SECONDS]\n");
    return 2;
  }
  const double seconds = argc == 3 ? std::atof(argv[2]) : 6.0;
  if (!(seconds > 0.0 && seconds <= 600.0)) {
    std::fprintf(stderr, "korvel-demo-input: SECONDS must be above 0 and at most 600\n");
    return 2;
  }
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  AudioData audio;
  audio.sampleRate = kRate;
  audio.channels.assign(2, std::vector<float>(frames));
  Noise noise;
  const double bassNotes[] = {55.0, 55.0, 65.41, 73.42};
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double inBeat = std::fmod(t, kBeat);
    const int beat = static_cast<int>(t / kBeat);
    const double inHalf = std::fmod(t, kBeat / 2.0);

    const double kick = beat % 2 == 0 ? Kick(inBeat) : 0.0;
    const double snare = beat % 2 == 1 ? 0.35 * noise.Next() * std::exp(-inBeat * 22.0) : 0.0;
    const double hat = 0.08 * noise.Next() * std::exp(-inHalf * 120.0);
    const double bassFreq = bassNotes[(beat / 2) % 4];
    const double bass =
        0.25 * std::sin(2.0 * kPi * bassFreq * t) * (0.6 + 0.4 * std::exp(-inBeat * 4.0));
    const double pad =
        0.06 * (std::sin(2.0 * kPi * 440.0 * t) + std::sin(2.0 * kPi * 659.26 * t + 0.3));

    const double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.05});
    const double left = fade * (kick + snare + 0.7 * hat + bass + pad);
    const double right = fade * (kick + 0.8 * snare + hat + bass + 0.8 * pad);
    audio.channels[0][i] = static_cast<float>(left);
    audio.channels[1][i] = static_cast<float>(right);
  }
  std::string error;
  if (!AudioFile::WriteFloatWav(argv[1], audio, error)) {
    std::fprintf(stderr, "korvel-demo-input: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %.1f s of stereo demo material at %d Hz\n", argv[1], seconds, kRate);
  return 0;
}
