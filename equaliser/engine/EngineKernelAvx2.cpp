// The engine kernel built for AVX2 with FMA; the build gives this file its instruction set.

// The kernel's helpers pass vectors by value only between forced-inline
// functions, so no call with the changed vector ABI is ever made.
#pragma GCC diagnostic ignored "-Wpsabi"

#define KORVEL_ENGINE_KERNEL_UNIT
#include "equaliser/engine/kernel/KernelBody.h"
#include "equaliser/engine/SaturationCurve.h"

void RunEngineKernelAvx2(const EngineKernelJob& job) {
  KernelBody(job);
}

void SaturationCurveAvx2(double* out, const double* in, int count) {
  RunCurve(out, in, count);
}
