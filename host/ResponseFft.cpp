/*
 * Transforms a buffer in place with a twiddle table filled once by the constructor. Forward and
 * Inverse share Transform, which conjugates the table for the inverse; Inverse then applies the
 * scale.
 */
#include "host/ResponseFft.h"

#include <cmath>
#include <utility>

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

std::size_t ResponseFft::SizeFor(std::size_t frames) {
  std::size_t size = 1;
  while (size < frames)
    size *= 2;
  return size;
}

ResponseFft::ResponseFft(std::size_t size) : size(size), twiddles(size / 2) {
  for (std::size_t k = 0; k < twiddles.size(); ++k)
    twiddles[k] = std::polar(1.0, -2.0 * kPi * static_cast<double>(k) / static_cast<double>(size));
}

void ResponseFft::Forward(std::complex<double>* data) const {
  Transform(data, false);
}

void ResponseFft::Inverse(std::complex<double>* data) const {
  Transform(data, true);
  const double scale = 1.0 / static_cast<double>(size);
  for (std::size_t n = 0; n < size; ++n)
    data[n] *= scale;
}

// Iterative radix-2: the bit-reversed order first, then butterflies of growing span.
void ResponseFft::Transform(std::complex<double>* data, bool inverse) const {
  // j counts in bit-reversed order by carrying from the top bit down: for size 8 it runs 4, 2, 6,
  // 1, 5, 3, 7. The i < j test swaps a pair once, not back again.
  for (std::size_t i = 1, j = 0; i < size; ++i) {
    std::size_t bit = size >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j |= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (std::size_t span = 1; span < size; span *= 2) {
    // Picks the table entries for this span: with size 8 and span 2 the stride is 2, so k = 1
    // reads entry 2, -90 degrees.
    const std::size_t stride = size / (2 * span);
    for (std::size_t start = 0; start < size; start += 2 * span) {
      for (std::size_t k = 0; k < span; ++k) {
        const std::complex<double> w =
            inverse ? std::conj(twiddles[k * stride]) : twiddles[k * stride];
        const std::complex<double> a = data[start + k];
        const std::complex<double> b = data[start + k + span] * w;
        data[start + k] = a + b;
        data[start + k + span] = a - b;
      }
    }
  }
}
