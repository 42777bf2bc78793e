#pragma once

// The saturation branch's DC blocker and its mix into the filtered signal.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include "equaliser/engine/kernel/Lanes.h"

namespace {

// The DC blocker on the saturation branch and the mix into the filtered
// signal, one two-channel sample at a time. The curve itself has no recursion
// and runs a few frames ahead (CurveAhead).
struct DcMix {
  V2 coef, x, y;
  double mix, dry;
};

KERNEL_INLINE V2 DcMixSample(DcMix& d, V2 filtered, V2 branch) {
  const V2 y = branch - d.x + d.coef * d.y;
  d.x = branch;
  d.y = y;
  return d.dry * filtered + d.mix * y;
}

} // namespace
