#pragma once

class DcBlocker;
class EqStage;
class Oversampler;
class TransientShaper;

// One slice of the engine's chain, run with both channels side by side in
// vector lanes. The objects keep their states between slices; the kernel loads
// them into registers for each chunk and stores them back. For mono, channel 1
// is null: its lanes run on silence and nothing of them is stored.
struct EngineKernelJob {
  const double* input[2];
  double* output[2];
  int frames; // at most the oversampler's host-frame capacity
  double driveGain, mix, outputGain, softTran;
  bool phaseInverted;
  Oversampler* oversampler[2];
  EqStage* firstStage[2];
  EqStage* secondStage[2];
  DcBlocker* dcBlocker[2];
  TransientShaper* shaper;
  double* work; // at least 2 * kKernelChunkFrames doubles
  // The saturation curve built for the same instruction set as the kernel.
  void (*saturationCurve)(double* out, const double* in, int count);
};

inline constexpr int kKernelChunkFrames = 512;

// The same code built for plain x86-64 (SSE2) and for AVX2 with FMA; the
// results agree up to rounding.
// [audio thread]
void RunEngineKernelBaseline(const EngineKernelJob& job);
// [audio thread]
void RunEngineKernelAvx2(const EngineKernelJob& job);
