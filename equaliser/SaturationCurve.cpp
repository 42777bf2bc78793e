// Contraction into fused multiply-adds is allowed here: the curve has no
// recursion, so its rounding differs from the plain evaluation by an ulp or
// two and never accumulates.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "equaliser/SaturationCurve.h"

#include "equaliser/VectorMath.h"

#include <algorithm>

namespace {

using V4 = double __attribute__((vector_size(32)));

KORVEL_ALWAYS_INLINE V4 Load4(const double* p) {
  V4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

KORVEL_ALWAYS_INLINE void Store4(double* p, V4 v) {
  __builtin_memcpy(p, &v, sizeof v);
}

constexpr int kPassLength = 256;

// Several passes per piece of the buffer, each a short chain of dependent
// operations, so the processor overlaps many samples: one long chain per
// sample fills its scheduler and leaves the units idle.
KORVEL_ALWAYS_INLINE void CurveBody(double* out, const double* in, int count) {
  alignas(64) double reduced[kPassLength];
  alignas(64) double ratio[kPassLength];
  alignas(64) double shifted[kPassLength];
  for (int start = 0; start < count; start += kPassLength) {
    const int n = std::min(kPassLength, count - start);
    const double* x = in + start;
    double* y = out + start;
    for (int j = 0; j < n; j += 4)
      Store4(reduced + j, vector_math::AtanReduce(Load4(x + j)));
    for (int j = 0; j < n; j += 4)
      Store4(ratio + j, vector_math::AtanRatio(Load4(reduced + j)));
    // y holds the exponent's reduced argument until the last pass.
    for (int j = 0; j < n; j += 4) {
      const V4 angle =
          3.0 * vector_math::AtanFinish(Load4(x + j), Load4(reduced + j), Load4(ratio + j));
      V4 shift;
      Store4(y + j, vector_math::ExpReduce(angle, shift));
      Store4(shifted + j, shift);
    }
    for (int j = 0; j < n; j += 4) {
      const V4 u = vector_math::ExpFinish(Load4(y + j), Load4(shifted + j));
      Store4(y + j, (u - 1.0) / (u + 0.9));
    }
  }
}

} // namespace

void SaturationCurveBaseline(double* out, const double* in, int count) {
  CurveBody(out, in, count);
}

[[gnu::target("avx2,fma")]] void SaturationCurveAvx2(double* out, const double* in, int count) {
  CurveBody(out, in, count);
}
