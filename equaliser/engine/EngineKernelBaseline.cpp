// The engine kernel built for plain x86-64 (SSE2); the build gives this file its instruction set.

#define KORVEL_ENGINE_KERNEL_UNIT
#include "equaliser/engine/SaturationCurve.h"
#include "equaliser/engine/kernel/CurveSteps.h"
#include "equaliser/engine/kernel/KernelBody.h"

void RunEngineKernelBaseline(const EngineKernelJob& job) {
  KernelBody(job);
}

void SaturationCurveBaseline(double* out, const double* in, int count) {
  RunCurve(out, in, count);
}
