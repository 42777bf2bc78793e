/*
 * Runs audio through a plain serial signal path that serves as the expected result for the
 * optimised engine. Each block is scaled by the drive, upsampled to four times the host rate,
 * passed through two equaliser stages in series, blended with a saturated copy of itself,
 * optionally transient-shaped, then downsampled and scaled by the output gain. The filters keep
 * state between calls, so blocks must arrive in stream order. Drive starts at zero, so SetDrive
 * has to be called before any signal gets through.
 */
#pragma once

#include "equaliser/engine/AlignedBuffer.h"
#include "equaliser/engine/DcBlocker.h"
#include "equaliser/engine/EqBand.h"
#include "equaliser/engine/EqStage.h"
#include "equaliser/engine/Oversampler.h"
#include "equaliser/engine/SaturateBlock.h"
#include "equaliser/engine/TransientShaper.h"

#include <cmath>

// The signal path evaluated the plain way, one step and one filter at a time,
// with the library's own per-object routines and std::atan. The optimised
// engine must match it up to rounding. Stage is EqStage, or DirectFormStage for the band
// filters' earlier form.
template <typename Stage = EqStage>
class BasicReferenceEngine {
public:
  // Everything built here runs between Upsample and Downsample, hence the fourfold rate: a 48000
  // Hz host gives 192000 Hz.
  explicit BasicReferenceEngine(double hostRate)
      : dcL(15.0, 4 * hostRate), dcR(15.0, 4 * hostRate), shaper(0.25, 0.75, 4 * hostRate),
        l1(4 * hostRate), r1(4 * hostRate), l2(4 * hostRate), r2(4 * hostRate) {}

  // The engine's setters, applied at once (the reference has no smoothing).
  void SetDrive(double db) {
    // The saturated share grows linearly with drive: -12 dB gives 0, 0 dB gives 0.0375 and +12 dB
    // gives 0.075.
    mix = (db + 12.0) / 24.0 * 0.075;
    // Decibels to linear gain: 20 dB gives exp(2.3026), or 10.
    drive = std::exp(db * 0.11512925464970228);
  }
  void SetBandFrequency(EqBand band, double hz) {
    for (Stage* s : {&l1, &r1, &l2, &r2})
      s->SetBandFrequency(band, hz);
  }
  void SetBandGain(EqBand band, double db) {
    for (Stage* s : {&l1, &r1, &l2, &r2})
      s->SetBandGain(band, db);
  }
  void SetBandBypass(EqBand band, bool on) {
    for (Stage* s : {&l1, &r1, &l2, &r2})
      s->SetBandBypass(band, on);
  }
  void SetHighPass(double hz) { SetBandFrequency(EqBand::HighPass, hz); }
  void SetSoftTran(double amount) { softTran = amount; }
  void SetOutput(double db) { output = std::exp(db * 0.11512925464970228); }
  void SetPhase(bool on) { phase = on; }
  void SetBypass(bool) {}

  // Both inputs are copied into the work buffers before any output is written, so the outputs may
  // overlap the inputs.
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
    // At zero or below the shaper is skipped entirely, so its state does not advance.
    if (softTran > 0) shaper.ProcessStereo(osL.BufferB(), osR.BufferB(), high, softTran);
    osL.Downsample(n);
    osR.Downsample(n);
    for (int i = 0; i < n; ++i)
      outL[i] = output * osL.BufferB()[i];
    for (int i = 0; i < n; ++i)
      outR[i] = output * osR.BufferB()[i];
  }

  // Uses the left channel's objects, so it shares their filter history with ProcessStereo.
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
  void Front(AlignedBuffer& work, const double* in, int n) {
    // Non-finite samples become zero here, before they can lodge in the recursive filter states
    // downstream.
    for (int i = 0; i < n; ++i)
      work.Data()[i] = std::isfinite(in[i]) ? drive * in[i] : 0.0;
    if (phase)
      for (int i = 0; i < n; ++i)
        work.Data()[i] = -work.Data()[i];
  }

  // Buffer A must be filled from B before B is scaled by the dry share, otherwise the saturator
  // would see a quieter signal.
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
  Stage l1, r1, l2, r2;
  AlignedBuffer workL{16384}, workR{16384};
  double drive = 0.0, mix = 0.5, output = 0.5, softTran = 0.0;
  bool phase = false;
};

using ReferenceEngine = BasicReferenceEngine<EqStage>;
