#pragma once

// The asymmetric exponential curve of the saturation branch, in place:
// y = (u - 1) / (u + 0.9) with u = e^(drive * x). The engine feeds it the
// arctangent of the filtered signal with drive 3, so the branch stays within
// about -1.09025 and 0.98307.
void SaturateBlock(double* buffer, int count, double drive);

// One sample of the curve.
double SaturateSample(double x, double drive);
