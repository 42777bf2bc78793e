#pragma once

class BandSmoothing;
class DcBlocker;
class EqStage;
class Oversampler;
class TransientShaper;

// Per host frame of a job, the values of the settings that move during it; each pointer
// covers the job's frames.
struct MovingGains {
  const double* drive;    // with the polarity's sign
  const double* mix;      // the saturation branch's share
  const double* output;   // the output gain
  const double* softTran; // the transient stage's amount
};

// One slice of the engine's chain, run with both channels side by side in
// vector lanes. The objects keep their states between slices; the kernel loads
// them into registers for each chunk and stores them back. For mono, channel 1
// is null: its lanes run on silence and nothing of them is stored.
struct EngineKernelJob {
  const double* input[2];
  double* output[2];
  int frames; // at most the oversampler's host-frame capacity
  // The gains while they stand still (driveGain with the polarity's sign).
  double driveGain, mix, outputGain, softTran;
  // Null while they stand still; otherwise the per-frame values, which the kernel uses instead.
  const MovingGains* moving;
  // Whether the transient stage runs (Soft Tran above 0, or on its way to or from 0).
  bool transient;
  Oversampler* oversampler[2];
  EqStage* firstStage[2];
  EqStage* secondStage[2];
  DcBlocker* dcBlocker[2];
  TransientShaper* shaper;
  BandSmoothing* bands;
  double* work;   // at least 2 * kKernelChunkFrames doubles
  double* buffer; // kKernelBufferSize doubles: the 4x signal, the saturation branch, the rings
};

inline constexpr int kKernelChunkFrames = 512;
// A chunk's interleaved 4x signal and its saturation branch (8 doubles per host frame each), and
// the transient stage's four rings.
inline constexpr int kKernelBufferSize = 16 * kKernelChunkFrames + 4 * 64;

// The same code built for plain x86-64 (SSE2), for AVX2 with FMA and for
// AVX-512 (F and VL: 32 vector registers); the results agree up to rounding,
// those of the AVX2 and AVX-512 builds bit for bit (neither contracts into
// fused multiply-adds, and both take the AVX2 saturation curve).
// [audio thread]
void RunEngineKernelBaseline(const EngineKernelJob& job);
// [audio thread]
void RunEngineKernelAvx2(const EngineKernelJob& job);
// [audio thread]
void RunEngineKernelAvx512(const EngineKernelJob& job);
