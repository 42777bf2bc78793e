#pragma once

#include "equaliser/engine/AlignedBuffer.h"
#include "equaliser/engine/HalfBandFilter.h"

// One channel's four-times oversampling: two half-band steps up, two down,
// and the two working buffers of the high-rate signal, for blocks of up to
// maxHostFrames. The engine's kernel runs the filters on buffers of its own
// and makes its oversamplers with no capacity.
class Oversampler {
public:
  static constexpr int kMaxHostFrames = 16384;

  explicit Oversampler(int maxHostFrames = kMaxHostFrames);

  // input (count host samples) -> bufferA (2 count) -> bufferB (4 count); count is at most
  // MaxHostFrames().
  void Upsample(const double* input, int count);
  // bufferB (4 count) -> bufferA (2 count) -> bufferB (count).
  void Downsample(int count);
  int MaxHostFrames() const { return static_cast<int>(bufferB.Size() / 4); }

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
  AlignedBuffer bufferA;
  AlignedBuffer bufferB;
  HalfBandFilter up1{8, 0.01};
  HalfBandFilter up2{8, 0.01};
  HalfBandFilter down1{8, 0.01};
  HalfBandFilter down2{8, 0.01};
};
