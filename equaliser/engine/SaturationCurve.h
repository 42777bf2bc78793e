#pragma once

// The saturation branch's curve over a buffer: out[i] = (u - 1) / (u + 0.9)
// with u = e^(3 atan(in[i])), to within a few units in the last place of the
// plain evaluation with std::atan and std::exp. out may equal in; count is a
// multiple of 4. One build for plain x86-64, one for AVX2 with FMA.
void SaturationCurveBaseline(double* out, const double* in, int count);
void SaturationCurveAvx2(double* out, const double* in, int count);
