#pragma once

#include "BlockRender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace korvel::test {

// A bypass switched on and off every `period` seconds over a tone, as a user toggling it does,
// and what the output must then show: no click, and the exact delayed input while wholly
// bypassed.
struct BypassToggle {
  double rate = 48000.0;
  double period = 0.25;
  int switches = 5; // on at 1 period, off at 2, on at 3, ...

  // A 1 kHz sine at half scale, the same on every channel, long enough for every switch and
  // one period after the last.
  Channels Tone(int channels) const {
    const auto frames = static_cast<std::size_t>(std::lround(rate * period * (switches + 1)));
    std::vector<float> tone(frames);
    for (std::size_t i = 0; i < frames; ++i)
      tone[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / rate));
    return Channels(static_cast<std::size_t>(channels), tone);
  }

  // Whether the bypass is on for a block starting at `frame`: the switches fall on the first
  // block start at or after each multiple of the period.
  bool OnAt(long long frame) const {
    const long long periods = static_cast<long long>(std::floor(double(frame) / (rate * period)));
    return std::min<long long>(periods, switches) % 2 == 1;
  }

  // The first frame, once a switch on has faded over `fade` frames, at which `output` is not
  // exactly `delayed`, or -1; `checked` counts the frames compared.
  long long FirstInexactBypassedFrame(const Channels& output, const Channels& delayed, int block,
                                      int fade, long long& checked) const {
    checked = 0;
    const auto frames = static_cast<long long>(output[0].size());
    long long since = 0;
    bool on = false;
    for (long long n = 0; n < frames; ++n) {
      if (n % block == 0 && OnAt(n) != on) {
        on = !on;
        since = n;
      }
      if (!on || n - since < fade) continue;
      ++checked;
      for (std::size_t c = 0; c < output.size(); ++c)
        if (output[c][static_cast<std::size_t>(n)] != delayed[c][static_cast<std::size_t>(n)])
          return n;
    }
    return -1;
  }
};

inline double LargestStep(const Channels& audio) {
  double largest = 0.0;
  for (const auto& channel : audio)
    for (std::size_t i = 1; i < channel.size(); ++i)
      largest = std::max(largest, std::fabs(double(channel[i]) - double(channel[i - 1])));
  return largest;
}

inline double Peak(const Channels& audio) {
  double peak = 0.0;
  for (const auto& channel : audio)
    for (const float s : channel)
      peak = std::max(peak, std::fabs(double(s)));
  return peak;
}

// `input` delayed by `latency` frames.
inline Channels Delayed(const Channels& input, int latency) {
  Channels delayed(input.size(), std::vector<float>(input[0].size()));
  for (std::size_t c = 0; c < input.size(); ++c)
    std::copy(input[c].begin(), input[c].end() - latency, delayed[c].begin() + latency);
  return delayed;
}

} // namespace korvel::test
