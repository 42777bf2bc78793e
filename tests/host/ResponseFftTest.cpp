// The transform against the plain sum it stands for.

#include "host/ResponseFft.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Checks the transform's size rule, its forward result against a directly summed transform, and
// the inverse's return to the input. SizeFor gives the smallest power of two that holds the
// frames: 5 gives 8, 1025 gives 2048, and 0 still gives 1.
TEST(ResponseFft, SizesArePowersOfTwoThatHoldTheFrames) {
  EXPECT_EQ(ResponseFft::SizeFor(0), 1u);
  EXPECT_EQ(ResponseFft::SizeFor(1), 1u);
  EXPECT_EQ(ResponseFft::SizeFor(5), 8u);
  EXPECT_EQ(ResponseFft::SizeFor(1024), 1024u);
  EXPECT_EQ(ResponseFft::SizeFor(1025), 2048u);
}

TEST(ResponseFft, MatchesTheDirectSumAndInvertsItself) {
  std::mt19937 random(25);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const std::size_t size : {1u, 2u, 4u, 8u, 64u, 512u}) {
    std::vector<std::complex<double>> x(size);
    for (auto& v : x)
      v = {value(random), value(random)};
    std::vector<std::complex<double>> transformed = x;
    const ResponseFft fft(size);
    fft.Forward(transformed.data());
    for (std::size_t k = 0; k < size; ++k) {
      std::complex<double> sum = 0.0;
      // The factor repeats every size steps, so k * n is reduced first to keep the angle small and
      // exact: 511 * 511 % 512 is 1.
      for (std::size_t n = 0; n < size; ++n)
        sum += x[n] * std::polar(1.0, -2.0 * M_PI * double(k * n % size) / double(size));
      EXPECT_NEAR(std::abs(transformed[k] - sum), 0.0, 1e-12) << size << " points, bin " << k;
    }
    // Must restore x itself, so the inverse includes the division by size.
    fft.Inverse(transformed.data());
    for (std::size_t n = 0; n < size; ++n)
      EXPECT_NEAR(std::abs(transformed[n] - x[n]), 0.0, 1e-14) << size << " points, sample " << n;
  }
}

} // namespace
