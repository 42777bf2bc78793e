/*
 * Derives the all-pass coefficients from two rapidly converging series, then uses them to double
 * or halve a sample rate. Both directions run the same chains over the same per-section history,
 * which carries over between calls, so blocks must arrive in order and each signal and direction
 * needs its own object.
 */
#include "equaliser/engine/HalfBandFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// q^n for a whole n by repeated squaring.
double PowerBySquaring(double q, long long n) {
  double result = 1.0;
  while (n > 0) {
    if (n & 1) result *= q;
    q *= q;
    n >>= 1;
  }
  return result;
}

constexpr double kSeriesEnd = 1e-100;

double NumeratorSeries(double q, int c, int order) {
  double sum = 0.0;
  for (long long j = 0;; ++j) {
    const double sign = (j % 2 == 0) ? 1.0 : -1.0;
    const double term = sign * PowerBySquaring(q, j * (j + 1)) *
                        std::sin(static_cast<double>(2 * j + 1) * c * std::numbers::pi / order);
    sum += term;
    // Written as a negated comparison so that a NaN term also ends the loop.
    if (!(std::fabs(term) > kSeriesEnd)) break;
  }
  return std::pow(q, 0.25) * sum;
}

double DenominatorSeries(double q, int c, int order) {
  double sum = 0.0;
  for (long long j = 1;; ++j) {
    const double sign = (j % 2 == 0) ? 1.0 : -1.0;
    const double term = sign * PowerBySquaring(q, j * j) *
                        std::cos(static_cast<double>(2 * j) * c * std::numbers::pi / order);
    sum += term;
    if (!(std::fabs(term) > kSeriesEnd)) break;
  }
  return 0.5 + sum;
}

} // namespace

std::array<double, HalfBandFilter::kMaxCoefs> HalfBandFilter::Design(int coefCount,
                                                                     double transition) {
  std::array<double, kMaxCoefs> result{};
  const int m = std::clamp(coefCount, 1, kMaxCoefs);
  // A narrower transition moves k towards 1: a width of 0.01 gives a tangent of about 0.969 and k
  // of about 0.939.
  const double tanArg = std::tan((1.0 - 2.0 * transition) * std::numbers::pi / 4.0);
  const double k = tanArg * tanArg;
  const double e0 = std::pow(1.0 - k * k, 0.25);
  const double e = 0.5 * (1.0 - e0) / (1.0 + e0);
  const double e4 = std::pow(e, 4.0);
  const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
  const int order = 2 * m + 1;
  for (int i = 0; i < m; ++i) {
    const int c = i + 1;
    const double w = NumeratorSeries(q, c, order) / DenominatorSeries(q, c, order);
    const double u = w * w;
    const double x = std::sqrt((1.0 - u * k) * (1.0 - u / k)) / (1.0 + u);
    result[i] = (1.0 - x) / (1.0 + x);
  }
  return result;
}

HalfBandFilter::HalfBandFilter(int count, double transition)
    : coefCount(std::clamp(count, 1, kMaxCoefs)), coefs(Design(count, transition)) {}

void HalfBandFilter::RunChains(double& s0, double& s1) {
  // Rounds up, so 5 coefficients run 3 pairs; the sixth section has coefficient 0 and merely
  // delays chain 1 by one sample.
  const int pairs = (coefCount + 1) / 2;
  for (int p = 0; p < pairs; ++p) {
    for (int k : {2 * p, 2 * p + 1}) {
      double& s = (k % 2 == 0) ? s0 : s1;
      double t = (s - yState[k]) * coefs[k] + xState[k];
      // Rounds a vanishingly small t to zero so that decaying history does not linger as
      // subnormals; optimisation that reorders floating-point sums would remove this.
      t = (t + flush) - flush;
      xState[k] = s;
      yState[k] = t;
      s = t;
    }
  }
}

// The output must not overlap the input, since the first pair written would already replace
// input[1].
void HalfBandFilter::Upsample(double* output, const double* input, int count) {
  for (int n = 0; n < count; ++n) {
    double s0 = input[n];
    double s1 = input[n];
    RunChains(s0, s1);
    output[2 * n] = s0;
    output[2 * n + 1] = s1;
  }
}

void HalfBandFilter::Downsample(double* output, const double* input, int count) {
  for (int n = 0; n < count; ++n) {
    // The later sample of the pair goes to chain 0, the reverse of the order in which Upsample
    // writes its outputs.
    double s0 = input[2 * n + 1];
    double s1 = input[2 * n];
    RunChains(s0, s1);
    output[n] = (s0 + s1) * outputScale;
  }
}
