#pragma once

#include "equaliser/engine/AlignedBuffer.h"
#include "equaliser/engine/HalfBandFilter.h"

// One channel's four-times oversampling: two half-band steps up, two down,
// and the two working buffers of the high-rate signal.
class Oversampler {
public:
  static constexpr int kMaxHostFrames = 16384;
  static constexpr int kBufferSize = 4 * kMaxHostFrames;

  Oversampler();

  // input (count host samples) -> bufferA (2 count) -> bufferB (4 count).
  void Upsample(const double* input, int count);
  // bufferB (4 count) -> bufferA (2 count) -> bufferB (count).
  void Downsample(int count);

  double* BufferA() { return bufferA.Data(); }
  double* BufferB() { return bufferB.Data(); }

  HalfBandFilter& Up1() { return up1; }
  HalfBandFilter& Up2() { return up2; }
  HalfBandFilter& Down1() { return down1; }
  HalfBandFilter& Down2() { return down2; }
  const HalfBandFilter& Up1() const { return up1; }
  const HalfBandFilter& Up2() const { return up2; }
  const HalfBandFilter& Down1() const { return down1; }
  const HalfBandFilter& Down2() const { return down2; }

private:
  AlignedBuffer bufferA{kBufferSize};
  AlignedBuffer bufferB{kBufferSize};
  HalfBandFilter up1{8, 0.01};
  HalfBandFilter up2{8, 0.01};
  HalfBandFilter down1{8, 0.01};
  HalfBandFilter down2{8, 0.01};
};
