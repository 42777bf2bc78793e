// The engine kernel built for AVX-512 (F and VL: 32 vector registers); the build gives this file its instruction set.

// The kernel's helpers pass vectors by value only between forced-inline
// functions, so no call with the changed vector ABI is ever made.
#pragma GCC diagnostic ignored "-Wpsabi"

#define KORVEL_ENGINE_KERNEL_UNIT
#include "equaliser/engine/kernel/KernelBody.h"
#include "equaliser/engine/SaturationCurve.h"

void RunEngineKernelAvx512(const EngineKernelJob& job) {
  KernelBody(job);
}

void SaturationCurveAvx512(double* out, const double* in, int count) {
  RunCurve(out, in, count);
}
