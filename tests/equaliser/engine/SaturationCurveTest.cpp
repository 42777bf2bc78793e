#include "equaliser/engine/SaturationCurve.h"

#include "equaliser/engine/EqEngine.h"
#include "equaliser/engine/SaturateBlock.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Inputs over the whole double range: every branch of the arctangent's range
// reduction, both signs, zero, tiny, huge and infinite values.
std::vector<double> WideInputs() {
  // The order matters: the accuracy test reads results 0, 13 and 14 as those for zero, +infinity
  // and -infinity.
  std::vector<double> v = {0.0,
                           -0.0,
                           1e-300,
                           -1e-300,
                           0.66,
                           -0.66,
                           0.6600000000000001,
                           2.414213562373095,
                           2.4142135623730954,
                           1.0,
                           -1.0,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           3.0};
  // A fixed seed and wrapping 32-bit arithmetic give the same inputs on each run.
  uint32_t seed = 99;
  while (v.size() < 40000) {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2^24 give a value in [0, 1).
    const double mantissa = static_cast<double>(seed >> 8) / 16777216.0;
    seed = seed * 1664525u + 1013904223u;
    const double exponent = static_cast<double>(seed % 4000) / 100.0 - 20.0; // 1e-20 .. 1e20
    v.push_back((seed & 1 ? 1.0 : -1.0) * mantissa * std::pow(10.0, exponent));
  }
  return v;
}

using Curve = void (*)(double*, const double*, int);

// Each curve is its kernel's, and runs where that kernel does.
bool Runs(Curve curve) {
  if (curve == SaturationCurveAvx2) return EqEngine::KernelSupported(EqEngine::Kernel::Avx2);
  if (curve == SaturationCurveAvx512) return EqEngine::KernelSupported(EqEngine::Kernel::Avx512);
  return true;
}

class SaturationCurveBuilds : public ::testing::TestWithParam<Curve> {};

TEST_P(SaturationCurveBuilds, MatchesTheLibraryFunctionsEverywhere) {
  if (!Runs(GetParam())) GTEST_SKIP() << "this processor lacks the build's instructions";
  const std::vector<double> in = WideInputs();
  std::vector<double> out(in.size());
  GetParam()(out.data(), in.data(), static_cast<int>(in.size()));
  double worst = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    const double expected = SaturateSample(std::atan(in[i]), 3.0);
    // Absolute: u - 1 cancels near zero, so both evaluations carry an error
    // of a few units in the last place of u (about 1), whatever the input.
    worst = std::max(worst, std::fabs(out[i] - expected));
    ASSERT_TRUE(std::isfinite(out[i])) << in[i];
  }
  EXPECT_LT(worst, 2e-15);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0); // of either sign: a mono engine's silent right lanes rely on it
  EXPECT_NEAR(out[13], 0.98307, 5e-6);  // +infinity
  EXPECT_NEAR(out[14], -1.09025, 5e-6); // -infinity
}

TEST_P(SaturationCurveBuilds, InPlace) {
  if (!Runs(GetParam())) GTEST_SKIP() << "this processor lacks the build's instructions";
  std::vector<double> v = WideInputs();
  v.resize(1000);
  std::vector<double> separate(v.size());
  GetParam()(separate.data(), v.data(), 1000);
  GetParam()(v.data(), v.data(), 1000);
  EXPECT_EQ(v, separate);
}

INSTANTIATE_TEST_SUITE_P(Builds, SaturationCurveBuilds,
                         ::testing::Values(SaturationCurveBaseline, SaturationCurveAvx2,
                                           SaturationCurveAvx512),
                         [](const auto& info) {
                           return info.param == SaturationCurveBaseline ? "Baseline"
                                  : info.param == SaturationCurveAvx2   ? "Avx2"
                                                                        : "Avx512";
                         });

// Eight lanes and four round alike, so the AVX-512 kernel renders what the AVX2 kernel does;
// a count that is no multiple of 8 sends the last four samples through four lanes.
TEST(SaturationCurve, Avx512AgreesWithAvx2BitForBit) {
  if (!Runs(SaturationCurveAvx512)) GTEST_SKIP() << "no AVX-512 on this processor";
  std::vector<double> in = WideInputs();
  in.resize(in.size() - in.size() % 8 - 4);
  std::vector<double> wide(in.size()), narrow(in.size());
  SaturationCurveAvx512(wide.data(), in.data(), static_cast<int>(in.size()));
  SaturationCurveAvx2(narrow.data(), in.data(), static_cast<int>(in.size()));
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint64_t>(wide[i]), std::bit_cast<std::uint64_t>(narrow[i]))
        << "input " << in[i];
}

} // namespace
