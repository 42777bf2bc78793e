#include "IPlug/BypassDelayLine.h"

#include <algorithm>

BypassDelayLine::BypassDelayLine(int inputCount, int outputCount)
    : inputCount(static_cast<std::uint32_t>(std::max(inputCount, 0))),
      outputCount(static_cast<std::uint32_t>(std::max(outputCount, 0))) {}

void BypassDelayLine::SetDelay(int samples) {
  delay = static_cast<std::uint32_t>(std::max(samples, 0));
  buffer.assign(static_cast<std::size_t>(delay) * inputCount, 0.0);
  writePos = 0;
}

void BypassDelayLine::Process(double* const* in, double* const* out, int channels, int frames) {
  if (delay == 0 || frames <= 0) return;
  const auto count = std::min<std::uint32_t>(
      {inputCount, outputCount, static_cast<std::uint32_t>(std::max(channels, 0))});
  const auto length = static_cast<std::uint32_t>(frames);
  const std::uint32_t nextWritePos =
      static_cast<std::uint32_t>((writePos + static_cast<std::uint64_t>(length)) % delay);
  for (std::uint32_t c = 0; c < count; ++c) {
    double* line = buffer.data() + static_cast<std::size_t>(c) * delay;
    if (length >= delay && in[c] != out[c]) {
      // The line holds the last `delay` inputs, oldest at writePos: they come out first, the
      // block's own head follows, and its tail becomes the line.
      for (std::uint32_t k = 0; k < delay; ++k)
        out[c][k] = line[(writePos + k) % delay];
      std::copy(in[c], in[c] + (length - delay), out[c] + delay);
      for (std::uint32_t k = 0; k < delay; ++k)
        line[(nextWritePos + k) % delay] = in[c][length - delay + k];
      continue;
    }
    std::uint32_t pos = writePos;
    for (std::uint32_t s = 0; s < length; ++s) {
      // Read before write, so in and out may be the same buffer.
      const double delayed = line[pos];
      line[pos] = in[c][s];
      out[c][s] = delayed;
      if (++pos == delay) pos = 0;
    }
  }
  writePos = nextWritePos;
}
