#pragma once

// Arctangent and exponential over GCC vector types (double lanes), for the
// processing kernels: the library functions work one sample at a time. Both
// are accurate to about one unit in the last place, so kernels using them stay
// within rounding of the plain evaluation with std::atan and std::exp.
// Everything is forced inline so each kernel gets code for its own
// instruction set.

#include <cstdint>

namespace vector_math {

#define KORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline

template <typename V>
using MaskOf = decltype(V{} < V{});

// mask ? a : b per lane, as bit operations: the vector conditional is lowered
// lane by lane with branches on plain x86-64, which lacks 64-bit compares.
template <typename V>
KORVEL_ALWAYS_INLINE V Select(MaskOf<V> mask, V a, V b) {
  using I = MaskOf<V>;
  return __builtin_bit_cast(V,
                            (__builtin_bit_cast(I, a) & mask) | (__builtin_bit_cast(I, b) & ~mask));
}

// atan(x) for every lane: reduced to |z| <= 0.66 with atan(x) = pi/2 -
// atan(1/x) above tan(3 pi/8) and pi/4 + atan((x - 1) / (x + 1)) above 0.66,
// then a rational approximation in z^2 (the classic Cephes scheme). Split in
// two so a caller can run the halves as separate passes over a buffer, which
// keeps the chains of dependent operations short.
template <typename V>
struct AtanRanges {
  MaskOf<V> negative, big, mid;
  V a;
};

template <typename V>
KORVEL_ALWAYS_INLINE AtanRanges<V> AtanClassify(V x) {
  constexpr double kTan3PiOver8 = 2.41421356237309504880;
  AtanRanges<V> r;
  r.negative = x < 0.0;
  r.a = Select(r.negative, -x, x);
  r.big = r.a > kTan3PiOver8;
  r.mid = (r.a > 0.66) & ~r.big;
  return r;
}

// The reduced argument z.
template <typename V>
KORVEL_ALWAYS_INLINE V AtanReduce(V x) {
  const AtanRanges<V> c = AtanClassify(x);
  const V zero = V{} * 0.0;
  const V num = Select(c.big, zero - 1.0, Select(c.mid, c.a - 1.0, c.a));
  const V den = Select(c.big, c.a, Select(c.mid, c.a + 1.0, zero + 1.0));
  return num / den;
}

// zz p(zz) / q(zz) for the reduced argument z, with zz = z^2.
template <typename V>
KORVEL_ALWAYS_INLINE V AtanRatio(V z) {
  const V zz = z * z;
  const V p = (((-8.750608600031904122785e-1 * zz - 1.615753718733365076637e1) * zz -
                7.500855792314704667340e1) *
                   zz -
               1.228866684490136173410e2) *
                  zz -
              6.485021904942025371773e1;
  const V q = ((((zz + 2.485846490142306297962e1) * zz + 1.650270098316988542046e2) * zz +
                4.328810604912902668951e2) *
                   zz +
               4.853903996359136964868e2) *
                  zz +
              1.945506571482613964425e2;
  return zz * p / q;
}

// atan(x) from x, its reduced argument z and AtanRatio(z).
template <typename V>
KORVEL_ALWAYS_INLINE V AtanFinish(V x, V z, V ratio) {
  constexpr double kPiOver2 = 1.57079632679489661923;
  constexpr double kPiOver4 = 0.78539816339744830962;
  constexpr double kMoreBits = 6.123233995736765886130e-17; // pi/2 - kPiOver2
  const AtanRanges<V> c = AtanClassify(x);
  const V zero = V{} * 0.0;
  const V base = Select(c.big, zero + kPiOver2, Select(c.mid, zero + kPiOver4, zero));
  const V extra = Select(c.big, zero + kMoreBits, Select(c.mid, zero + 0.5 * kMoreBits, zero));
  const V r = z * ratio + z;
  const V result = base + (r + extra);
  return Select(c.negative, -result, result);
}

template <typename V>
KORVEL_ALWAYS_INLINE V Atan(V x) {
  const V z = AtanReduce(x);
  return AtanFinish(x, z, AtanRatio(z));
}

// e^x for |x| below about 700: x = n ln 2 + r with |r| <= ln 2 / 2, a Taylor
// polynomial of degree 13 for e^r (truncation error below 1e-17) and 2^n
// from its bits. Split like Atan: ExpReduce gives r and n + 1.5 * 2^52 (whose
// low bits hold n), ExpFinish the result.
inline constexpr double kExpRoundingShift = 6755399441055744.0; // 1.5 * 2^52

template <typename V>
KORVEL_ALWAYS_INLINE V ExpReduce(V x, V& shifted) {
  constexpr double kLog2e = 1.4426950408889634074;
  constexpr double kLn2Hi = 6.93145751953125e-1;
  constexpr double kLn2Lo = 1.42860682030941723212e-6;
  shifted = x * kLog2e + kExpRoundingShift;
  const V n = shifted - kExpRoundingShift;
  return (x - n * kLn2Hi) - n * kLn2Lo;
}

template <typename V>
KORVEL_ALWAYS_INLINE V ExpFinish(V r, V shifted) {
  using I = MaskOf<V>;
  // Estrin's scheme: the same polynomial as Horner's, in a quarter of its latency.
  const V r2 = r * r;
  const V r4 = r2 * r2;
  const V r8 = r4 * r4;
  const V q0 = 1.0 + r;
  const V q1 = 0.5 + r * (1.0 / 6.0);
  const V q2 = 1.0 / 24.0 + r * (1.0 / 120.0);
  const V q3 = 1.0 / 720.0 + r * (1.0 / 5040.0);
  const V q4 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
  const V q5 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
  const V q6 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
  const V s0 = q0 + q1 * r2;
  const V s1 = q2 + q3 * r2;
  const V s2 = q4 + q5 * r2;
  const V p = (s0 + s1 * r4) + (s2 + q6 * r4) * r8;
  const V shiftBits = V{} + kExpRoundingShift;
  const I exponent =
      (__builtin_bit_cast(I, shifted) - __builtin_bit_cast(I, shiftBits) + std::int64_t{1023})
      << 52;
  return p * __builtin_bit_cast(V, exponent);
}

template <typename V>
KORVEL_ALWAYS_INLINE V Exp(V x) {
  V shifted;
  const V r = ExpReduce(x, shifted);
  return ExpFinish(r, shifted);
}

} // namespace vector_math
