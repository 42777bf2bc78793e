// The engine kernel built for AVX-512 (F and VL: 32 vector registers); the build gives this file
// its instruction set.

#define KORVEL_ENGINE_KERNEL_UNIT
#include "equaliser/engine/SaturationCurve.h"
#include "equaliser/engine/kernel/CurveSteps.h"
#include "equaliser/engine/kernel/KernelBody.h"

void RunEngineKernelAvx512(const EngineKernelJob& job) {
  KernelBody(job);
}

void SaturationCurveAvx512(double* out, const double* in, int count) {
  RunCurve(out, in, count);
}
