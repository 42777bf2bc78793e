/*
 * Chains two half-band steps each way through two shared buffers; Downsample overwrites the start
 * of the high-rate signal with its result.
 */
#include "equaliser/engine/Oversampler.h"

Oversampler::Oversampler() = default;

void Oversampler::Upsample(const double* input, int count) {
  up1.Upsample(bufferA.Data(), input, count);
  up2.Upsample(bufferB.Data(), bufferA.Data(), 2 * count);
}

void Oversampler::Downsample(int count) {
  down1.Downsample(bufferA.Data(), bufferB.Data(), 2 * count);
  down2.Downsample(bufferB.Data(), bufferA.Data(), count);
}
