/*
 * Runs a stereo or mono block through drive, equalisation, saturation and output gain, as a
 * yardstick for checking the optimised engine. Front copies the input into a work buffer, the
 * Oversampler raises it to four times the host rate, and two EqStage objects per channel work on
 * BufferB in place. Branch then blends in a saturated copy, the shaper runs if enabled, and the
 * result is brought down and scaled. Filter state carries over between calls, so blocks must
 * arrive in order.
 */
#pragma once

#include "equaliser/engine/AlignedBuffer.h"
#include "equaliser/engine/DcBlocker.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/KorvelParameters.h"
#include "equaliser/engine/Oversampler.h"
#include "equaliser/engine/SaturateBlock.h"
#include "equaliser/engine/TransientShaper.h"

#include <cmath>

// The signal path evaluated the plain way, one step and one filter at a time,
// with the library's own per-object routines and std::atan. The optimised
// engine must match it up to rounding.
class ReferenceEngine {
public:
  explicit ReferenceEngine(double hostRate)
      : dcL(15.0, 4 * hostRate), dcR(15.0, 4 * hostRate), shaper(0.25, 0.75, 4 * hostRate),
        l1(4 * hostRate), r1(4 * hostRate), l2(4 * hostRate), r2(4 * hostRate) {}

  // Gains arrive in decibels: exp(value * ln10 / 20) equals 10^(value / 20), so 6 gives about
  // 1.995. Until kDrive is set, drive is 0 and the input is muted.
  void SetParameter(int index, double value, double normalized) {
    const double ln10Over20 = 0.11512925464970228;
    if (index == kDrive) mix = normalized * 0.075, drive = std::exp(value * ln10Over20);
    if (index == kPhase) phase = value > 0;
    if (index == kOutput) output = std::exp(value * ln10Over20);
    if (index == kSoftTran) softTran = value;
    for (EqStage* s : {&l1, &r1, &l2, &r2})
      s->SetParameter(index, value);
  }

  // Inputs are fully copied before any output is written, so the output may overwrite the input.
  void ProcessStereo(const double* inL, const double* inR, double* outL, double* outR, int n) {
    Front(workL, inL, n);
    Front(workR, inR, n);
    osL.Upsample(workL.Data(), n);
    osR.Upsample(workR.Data(), n);
    const int high = 4 * n;
    l1.Process(osL.BufferB(), high);
    r1.Process(osR.BufferB(), high);
    l2.Process(osL.BufferB(), high);
    r2.Process(osR.BufferB(), high);
    Branch(osL, dcL, high);
    Branch(osR, dcR, high);
    if (softTran > 0) shaper.ProcessStereo(osL.BufferB(), osR.BufferB(), high, softTran);
    osL.Downsample(n);
    osR.Downsample(n);
    for (int i = 0; i < n; ++i)
      outL[i] = output * osL.BufferB()[i];
    for (int i = 0; i < n; ++i)
      outR[i] = output * osR.BufferB()[i];
  }

  // Uses only the left-hand objects; the right channel's state stays as it was.
  void ProcessMono(const double* in, double* out, int n) {
    Front(workL, in, n);
    osL.Upsample(workL.Data(), n);
    const int high = 4 * n;
    l1.Process(osL.BufferB(), high);
    l2.Process(osL.BufferB(), high);
    Branch(osL, dcL, high);
    if (softTran > 0) shaper.ProcessMono(osL.BufferB(), high, softTran);
    osL.Downsample(n);
    for (int i = 0; i < n; ++i)
      out[i] = output * osL.BufferB()[i];
  }

private:
  // A NaN or infinity becomes 0 here, because it would otherwise lodge in the recursive filters'
  // state.
  void Front(AlignedBuffer& work, const double* in, int n) {
    for (int i = 0; i < n; ++i)
      work.Data()[i] = std::isfinite(in[i]) ? drive * in[i] : 0.0;
    if (phase)
      for (int i = 0; i < n; ++i)
        work.Data()[i] = -work.Data()[i];
  }

  // BufferA must be filled from b before b is scaled. With mix at 0.075 the result is 0.925 * b +
  // 0.075 * a.
  void Branch(Oversampler& os, DcBlocker& dc, int high) {
    double* a = os.BufferA();
    double* b = os.BufferB();
    for (int i = 0; i < high; ++i)
      a[i] = std::atan(b[i]);
    SaturateBlock(a, high, 3.0);
    dc.Process(a, high);
    for (int i = 0; i < high; ++i)
      a[i] = mix * a[i];
    for (int i = 0; i < high; ++i)
      b[i] = (1.0 - mix) * b[i];
    for (int i = 0; i < high; ++i)
      b[i] = b[i] + a[i];
  }

  Oversampler osL, osR;
  DcBlocker dcL, dcR;
  TransientShaper shaper;
  EqStage l1, r1, l2, r2;
  AlignedBuffer workL{16384}, workR{16384};
  double drive = 0.0, mix = 0.5, output = 0.5, softTran = 0.0;
  bool phase = false;
};
