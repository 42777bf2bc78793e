/*
 * Feeds a 40-sample ramp through a fresh delay line for a range of delays and block sizes, with
 * separate and shared buffers. The joined output must equal the ramp shifted back by the delay, so
 * the history has to survive from one Process call to the next.
 */
#include "IPlug/BypassDelayLine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

TEST(BypassDelayLine, DelaysExactlyUnderAnyBlockSplit) {
  constexpr int kFrames = 40;
  std::vector<double> signal(kFrames);
  // Counting from 1 keeps the first sample distinct from the zeros that a line gives before its
  // delay has filled.
  std::iota(signal.begin(), signal.end(), 1.0);
  for (int delay : {1, 2, 5}) {
    std::vector<double> expected(kFrames, 0.0);
    for (int s = delay; s < kFrames; ++s)
      expected[s] = signal[s - delay];
    for (int blockFrames : {1, 2, 3, 5, 7, 40}) {
      for (bool inPlace : {false, true}) {
        BypassDelayLine line(1, 1);
        line.SetDelay(delay);
        std::vector<double> output(kFrames);
        for (int offset = 0; offset < kFrames; offset += blockFrames) {
          const int frames = std::min(blockFrames, kFrames - offset);
          std::vector<double> block(signal.begin() + offset, signal.begin() + offset + frames);
          std::vector<double> separate(frames);
          double* in[1] = {block.data()};
          double* out[1] = {inPlace ? block.data() : separate.data()};
          line.Process(in, out, 1, frames);
          std::copy(out[0], out[0] + frames, output.begin() + offset);
        }
        EXPECT_EQ(output, expected)
            << "delay " << delay << ", blocks of " << blockFrames << (inPlace ? ", in place" : "");
      }
    }
  }
}

} // namespace
