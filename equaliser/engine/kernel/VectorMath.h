#pragma once

// Arctangent and exponential over GCC vector types (double lanes), for the
// processing kernels: the library functions work one sample at a time. Both
// are accurate to about one unit in the last place, so kernels using them stay
// within rounding of the plain evaluation with std::atan and std::exp.
// Everything is forced inline and private to each of the kernel's translation
// units, so each gets code for its own instruction set.

#ifndef KORVEL_ENGINE_KERNEL_UNIT
#error "a private header of the engine kernel, included only by its translation units"
#endif

#include <cstdint>

#define KORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace {
namespace vector_math {

// a * b + c: rounded once where the build has fused multiply-adds (four lanes), else twice.
// The kernel is compiled without contraction, so these are the only fused operations in it,
// the same in every loop that evaluates the curve.
template <typename V>
KORVEL_ALWAYS_INLINE V MulAdd(V a, V b, V c) {
#ifdef __AVX512F__
  if constexpr (sizeof(V) == 64) return __builtin_ia32_vfmaddpd512_mask(a, b, c, 0xff, 4);
#endif
#ifdef __FMA__
  if constexpr (sizeof(V) == 32) return __builtin_ia32_vfmaddpd256(a, b, c);
#endif
  return a * b + c;
}

template <typename V>
using MaskOf = decltype(V{} < V{});

// mask ? a : b per lane. Four lanes (built for AVX2 only) use the vector
// conditional, a single blend; two lanes use bit operations, because plain
// x86-64 lacks the 64-bit compares the conditional would be lowered to.
template <typename V>
KORVEL_ALWAYS_INLINE V Select(MaskOf<V> mask, V a, V b) {
  if constexpr (sizeof(V) >= 32) {
    return mask ? a : b;
  } else {
    using I = MaskOf<V>;
    return __builtin_bit_cast(V, (__builtin_bit_cast(I, a) & mask) |
                                     (__builtin_bit_cast(I, b) & ~mask));
  }
}

// atan(x) for every lane: reduced to |z| <= 0.66 with atan(x) = pi/2 -
// atan(1/x) above tan(3 pi/8) and pi/4 + atan((x - 1) / (x + 1)) above 0.66,
// then a rational approximation in z^2 (the classic Cephes scheme). Split in
// three so a caller can run the steps as separate passes over a buffer, which
// keeps the chains of dependent operations short.
//
// The reduction carries the sign of x on all three parts, so that
// atan(x) = base + ((z ratio + z) + extra) for either sign, bit for bit the
// negation of the result for |x|.
template <typename V>
struct AtanReduced {
  V z, base, extra;
};

template <typename V>
KORVEL_ALWAYS_INLINE AtanReduced<V> AtanReduce(V x) {
  using I = MaskOf<V>;
  constexpr double kTan3PiOver8 = 2.41421356237309504880;
  constexpr double kPiOver2 = 1.57079632679489661923;
  constexpr double kPiOver4 = 0.78539816339744830962;
  constexpr double kMoreBits = 6.123233995736765886130e-17; // pi/2 - kPiOver2
  const I signBit = I{} + static_cast<std::int64_t>(0x8000000000000000ull);
  const I sign = __builtin_bit_cast(I, x) & signBit;
  const V a = __builtin_bit_cast(V, __builtin_bit_cast(I, x) & ~signBit);
  const I big = a > kTan3PiOver8;
  const I mid = (a > 0.66) & ~big;
  const V zero = V{} * 0.0;
  const V num = Select(big, zero - 1.0, Select(mid, a - 1.0, a));
  const V den = Select(big, a, Select(mid, a + 1.0, zero + 1.0));
  const V base = Select(big, zero + kPiOver2, Select(mid, zero + kPiOver4, zero));
  const V extra = Select(big, zero + kMoreBits, Select(mid, zero + 0.5 * kMoreBits, zero));
  const V z = num / den;
  return {__builtin_bit_cast(V, __builtin_bit_cast(I, z) ^ sign),
          __builtin_bit_cast(V, __builtin_bit_cast(I, base) ^ sign),
          __builtin_bit_cast(V, __builtin_bit_cast(I, extra) ^ sign)};
}

// zz p(zz) / q(zz) for the reduced argument z, with zz = z^2.
template <typename V>
KORVEL_ALWAYS_INLINE V AtanRatio(V z) {
  const V zz = z * z;
  const V zero = V{} * 0.0;
  V p = MulAdd(zero - 8.750608600031904122785e-1, zz, zero - 1.615753718733365076637e1);
  p = MulAdd(p, zz, zero - 7.500855792314704667340e1);
  p = MulAdd(p, zz, zero - 1.228866684490136173410e2);
  p = MulAdd(p, zz, zero - 6.485021904942025371773e1);
  V q = zz + 2.485846490142306297962e1;
  q = MulAdd(q, zz, zero + 1.650270098316988542046e2);
  q = MulAdd(q, zz, zero + 4.328810604912902668951e2);
  q = MulAdd(q, zz, zero + 4.853903996359136964868e2);
  q = MulAdd(q, zz, zero + 1.945506571482613964425e2);
  return zz * p / q;
}

template <typename V>
KORVEL_ALWAYS_INLINE V AtanFinish(const AtanReduced<V>& r, V ratio) {
  return r.base + (MulAdd(r.z, ratio, r.z) + r.extra);
}

// e^x for |x| below about 700: x = n ln 2 + r with |r| <= ln 2 / 2, a Taylor
// polynomial of degree 13 for e^r (truncation error below 1e-17) and 2^n
// from its bits. Split like Atan: ExpReduce gives r and n + 1.5 * 2^52 (whose
// low bits hold n), ExpFinish the result as e^r and 2^n, whose product the
// caller takes (the curve fuses it into its numerator and denominator).
inline constexpr double kExpRoundingShift = 6755399441055744.0; // 1.5 * 2^52

template <typename V>
KORVEL_ALWAYS_INLINE V ExpReduce(V x, V& shifted) {
  constexpr double kLog2e = 1.4426950408889634074;
  constexpr double kLn2Hi = 6.93145751953125e-1;
  constexpr double kLn2Lo = 1.42860682030941723212e-6;
  const V zero = V{} * 0.0;
  shifted = MulAdd(x, zero + kLog2e, zero + kExpRoundingShift);
  const V n = shifted - kExpRoundingShift;
  return MulAdd(n, zero - kLn2Lo, MulAdd(n, zero - kLn2Hi, x));
}

template <typename V>
struct ExpParts {
  V mantissa; // e^r
  V scale;    // 2^n
};

template <typename V>
KORVEL_ALWAYS_INLINE ExpParts<V> ExpFinish(V r, V shifted) {
  using I = MaskOf<V>;
  // Estrin's scheme: the same polynomial as Horner's, in a quarter of its latency.
  const V zero = V{} * 0.0;
  const V r2 = r * r;
  const V r4 = r2 * r2;
  const V r8 = r4 * r4;
  const V q0 = 1.0 + r;
  const V q1 = MulAdd(r, zero + 1.0 / 6.0, zero + 0.5);
  const V q2 = MulAdd(r, zero + 1.0 / 120.0, zero + 1.0 / 24.0);
  const V q3 = MulAdd(r, zero + 1.0 / 5040.0, zero + 1.0 / 720.0);
  const V q4 = MulAdd(r, zero + 1.0 / 362880.0, zero + 1.0 / 40320.0);
  const V q5 = MulAdd(r, zero + 1.0 / 39916800.0, zero + 1.0 / 3628800.0);
  const V q6 = MulAdd(r, zero + 1.0 / 6227020800.0, zero + 1.0 / 479001600.0);
  const V s0 = MulAdd(q1, r2, q0);
  const V s1 = MulAdd(q3, r2, q2);
  const V s2 = MulAdd(q5, r2, q4);
  const V p = MulAdd(MulAdd(q6, r4, s2), r8, MulAdd(s1, r4, s0));
  const V shiftBits = V{} + kExpRoundingShift;
  const I exponent =
      (__builtin_bit_cast(I, shifted) - __builtin_bit_cast(I, shiftBits) + std::int64_t{1023})
      << 52;
  return {p, __builtin_bit_cast(V, exponent)};
}

} // namespace vector_math
} // namespace
