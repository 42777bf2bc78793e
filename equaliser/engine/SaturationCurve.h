#pragma once

// The saturation branch's curve over a buffer: out[i] = (u - 1) / (u + 0.9)
// with u = e^(3 atan(in[i])), to within a few units in the last place of the
// plain evaluation with std::atan and std::exp. out may equal in; count is a
// multiple of 4. One build per kernel: plain x86-64, AVX2 with FMA, and AVX-512, which
// agrees with the AVX2 build bit for bit. Each is the curve its kernel runs.
void SaturationCurveBaseline(double* out, const double* in, int count);
void SaturationCurveAvx2(double* out, const double* in, int count);
void SaturationCurveAvx512(double* out, const double* in, int count);
