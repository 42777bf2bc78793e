/*
 * Chains two half-band steps each way: 64 host samples become 128 in bufferA, then 256 in bufferB.
 */
#include "equaliser/engine/Oversampler.h"

#include <cassert>
#include <cstddef>

Oversampler::Oversampler(int maxHostFrames)
    : bufferA(4 * static_cast<std::size_t>(maxHostFrames)),
      bufferB(4 * static_cast<std::size_t>(maxHostFrames)) {}

void Oversampler::Upsample(const double* input, int count) {
  assert(count <= MaxHostFrames());
  up1.Upsample(bufferA.Data(), input, count);
  up2.Upsample(bufferB.Data(), bufferA.Data(), 2 * count);
}

void Oversampler::Downsample(int count) {
  assert(count <= MaxHostFrames());
  down1.Downsample(bufferA.Data(), bufferB.Data(), 2 * count);
  // The host-rate result overwrites the start of bufferB, where the high-rate signal was.
  down2.Downsample(bufferB.Data(), bufferA.Data(), count);
}
