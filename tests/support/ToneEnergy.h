#pragma once

// What a moving setting adds around a steady tone: the automation checks compare this energy
// in a render that moves with the renders of the values it moves between.
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace korvel::test {

// In place, radix 2; x.size() is a power of two.
inline void Fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * wk;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
      }
    }
  }
}

// Energy of `channel` more than 100 Hz away from `toneHz`, through a Hann window of the largest
// power of two of samples that fits in [from, to).
template <typename Sample>
double EnergyAwayFrom(const std::vector<Sample>& channel, double toneHz, double rate, int from,
                      int to) {
  std::size_t n = 1;
  while (2 * n <= static_cast<std::size_t>(to - from))
    n *= 2;
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = static_cast<double>(channel[static_cast<std::size_t>(from) + i]) *
           (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
  Fft(x);
  double energy = 0.0;
  for (std::size_t k = 1; k < n / 2; ++k) {
    const double hz = rate * static_cast<double>(k) / static_cast<double>(n);
    if (std::fabs(hz - toneHz) > 100.0) energy += std::norm(x[k]);
  }
  return energy;
}

} // namespace korvel::test
