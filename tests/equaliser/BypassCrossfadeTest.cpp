#include "equaliser/BypassCrossfade.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The bypassed share of each output sample: processed input 0, delayed input 1.
std::vector<double> Shares(BypassCrossfade& fade, int frames, bool bypassed) {
  std::vector<double> out(static_cast<std::size_t>(frames), 0.0);
  const std::vector<double> ones(out.size(), 1.0);
  double* processed[] = {out.data()};
  const double* delayed[] = {ones.data()};
  fade.Process(processed, delayed, 1, frames, bypassed);
  return out;
}

// A switch back during a fade turns round from where the fade is, so the output never jumps.
TEST(BypassCrossfade, TurnsRoundMidFadeWithoutAJump) {
  BypassCrossfade fade;
  fade.SetLength(4);
  EXPECT_EQ(Shares(fade, 2, true), (std::vector<double>{0.25, 0.5}));
  EXPECT_FALSE(fade.WhollyBypassed());
  EXPECT_EQ(Shares(fade, 3, false), (std::vector<double>{0.25, 0.0, 0.0}));
  EXPECT_TRUE(fade.WhollyProcessed());
  EXPECT_EQ(Shares(fade, 6, true), (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.0, 1.0}));
  EXPECT_TRUE(fade.WhollyBypassed());
}

// A new length (another host rate) keeps the share of the way a fade has come.
TEST(BypassCrossfade, ANewLengthKeepsTheShareOfTheWay) {
  BypassCrossfade fade;
  fade.SetLength(4);
  Shares(fade, 2, true);
  fade.SetLength(8);
  EXPECT_EQ(Shares(fade, 2, true), (std::vector<double>{0.625, 0.75}));
  fade.Jump(false);
  EXPECT_TRUE(fade.WhollyProcessed());
  fade.SetLength(0); // at least one sample
  EXPECT_EQ(Shares(fade, 2, true), (std::vector<double>{1.0, 1.0}));
}

} // namespace
