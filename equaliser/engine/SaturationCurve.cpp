// Contraction into fused multiply-adds is allowed here: the curve has no
// recursion, so its rounding differs from the plain evaluation by an ulp or
// two and never accumulates.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "equaliser/engine/SaturationCurve.h"

#include "equaliser/engine/VectorMath.h"

#include <algorithm>

namespace {

// Plain x86-64 gets two-lane vectors, its native width (wider generic vectors
// would have their comparisons split into scalar code); AVX2 gets four.
using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));

template <typename V>
KORVEL_ALWAYS_INLINE V Load(const double* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
KORVEL_ALWAYS_INLINE void Store(double* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

constexpr int kPassLength = 256;

// Several passes per piece of the buffer, each a short chain of dependent
// operations, so the processor overlaps many samples: one long chain per
// sample fills its scheduler and leaves the units idle.
template <typename V>
KORVEL_ALWAYS_INLINE void CurveBody(double* out, const double* in, int count) {
  constexpr int kLanes = sizeof(V) / sizeof(double);
  alignas(64) double z[kPassLength];
  alignas(64) double base[kPassLength];
  alignas(64) double extra[kPassLength];
  alignas(64) double ratio[kPassLength];
  for (int start = 0; start < count; start += kPassLength) {
    const int n = std::min(kPassLength, count - start);
    const double* x = in + start;
    double* y = out + start;
    for (int j = 0; j < n; j += kLanes) {
      const vector_math::AtanReduced<V> r = vector_math::AtanReduce(Load<V>(x + j));
      Store(z + j, r.z);
      Store(base + j, r.base);
      Store(extra + j, r.extra);
    }
    for (int j = 0; j < n; j += kLanes)
      Store(ratio + j, vector_math::AtanRatio(Load<V>(z + j)));
    // y holds the exponent's reduced argument and base its shifted rounding
    // until the last pass.
    for (int j = 0; j < n; j += kLanes) {
      const vector_math::AtanReduced<V> r = {Load<V>(z + j), Load<V>(base + j), Load<V>(extra + j)};
      const V angle = 3.0 * vector_math::AtanFinish(r, Load<V>(ratio + j));
      V shift;
      Store(y + j, vector_math::ExpReduce(angle, shift));
      Store(base + j, shift);
    }
    for (int j = 0; j < n; j += kLanes) {
      const V u = vector_math::ExpFinish(Load<V>(y + j), Load<V>(base + j));
      Store(y + j, (u - 1.0) / (u + 0.9));
    }
  }
}

} // namespace

void SaturationCurveBaseline(double* out, const double* in, int count) {
  CurveBody<V2>(out, in, count);
}

[[gnu::target("avx2,fma")]] void SaturationCurveAvx2(double* out, const double* in, int count) {
  CurveBody<V4>(out, in, count);
}
