/*
 * Steps a fade position once per sample and weights the processed and delayed signals by it.
 */
#include "equaliser/BypassCrossfade.h"

#include <algorithm>
#include <cmath>

void BypassCrossfade::SetLength(int frames) {
  frames = std::max(frames, 1);
  if (frames == length) return;
  // Position 50 of 100 becomes 100 of 200.
  position = static_cast<int>(std::lround(double(position) * frames / length));
  length = frames;
}

void BypassCrossfade::Jump(bool bypassed) {
  position = bypassed ? length : 0;
}

void BypassCrossfade::Process(double* const* processed, const double* const* delayed, int channels,
                              int frames, bool bypassed) {
  if (frames <= 0) return;
  const int step = bypassed ? 1 : -1;
  const double share = 1.0 / length;
  for (int c = 0; c < channels; ++c) {
    double* out = processed[c];
    const double* in = delayed[c];
    int p = position;
    for (int s = 0; s < frames; ++s) {
      p = std::clamp(p + step, 0, length);
      // At either end one gain is exactly 0 and the other exactly 1: the output is exact.
      const double g = p == length ? 1.0 : p * share;
      out[s] = (1.0 - g) * out[s] + g * in[s];
    }
  }
  // Moved only after the last channel, since each one starts its own p from the same position;
  // length steps always reach an end, so more frames add nothing.
  position = std::clamp(position + step * std::min(frames, length), 0, length);
}
