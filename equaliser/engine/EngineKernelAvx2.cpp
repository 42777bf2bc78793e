// The engine kernel built for AVX2 with FMA; the build gives this file its instruction set.

#define KORVEL_ENGINE_KERNEL_UNIT
#include "equaliser/engine/SaturationCurve.h"
#include "equaliser/engine/kernel/CurveSteps.h"
#include "equaliser/engine/kernel/KernelBody.h"

void RunEngineKernelAvx2(const EngineKernelJob& job) {
  KernelBody(job);
}

void SaturationCurveAvx2(double* out, const double* in, int count) {
  RunCurve(out, in, count);
}
