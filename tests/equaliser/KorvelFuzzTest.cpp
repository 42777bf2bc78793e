#include "KorvelTestSupport.h"
#include "equaliser/Korvel.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

using korvel::test::KorvelTest;

void ExpectEveryValueValid(const Korvel& plug, int round) {
  for (int i = 0; i < plug.ParameterCount(); ++i) {
    const IPlugParameter& p = *plug.GetParameter(i);
    ASSERT_TRUE(std::isfinite(p.Value())) << "round " << round << ", parameter " << i;
    ASSERT_GE(p.Value(), p.MinValue()) << "round " << round << ", parameter " << i;
    ASSERT_LE(p.Value(), p.MaxValue()) << "round " << round << ", parameter " << i;
  }
}

// Chunks a host or a damaged project could hand over: valid states with bytes flipped, lengths
// overwritten with extreme values, cut short or extended, and plain noise, read from random
// start positions. Under the sanitizers any read outside a chunk stops the test.
TEST_F(KorvelTest, RandomAndMutatedChunksLoadWithoutHarm) {
  auto plug = Make();
  StateChunk valid;
  ASSERT_TRUE(plug->SaveState(valid));
  std::mt19937 random(4242);
  auto uniform = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const std::int32_t extremeLengths[] = {INT_MAX, INT_MIN, -1, -8, -16, 0, 1, 150, 1 << 30};
  const double extremeValues[] = {NAN, INFINITY, -INFINITY, 1e308, -1e308, 5e-324, -0.0};

  for (int round = 0; round < 4000; ++round) {
    StateChunk chunk;
    switch (round % 4) {
    case 0: { // noise
      const int size = uniform(0, 300);
      for (int i = 0; i < size; ++i) {
        const std::uint8_t byte = static_cast<std::uint8_t>(uniform(0, 255));
        chunk.AppendBytes(&byte, 1);
      }
      break;
    }
    case 1: { // flipped bytes
      chunk = valid;
      for (int flips = uniform(1, 8); flips > 0; --flips)
        chunk.Data()[uniform(0, chunk.Size() - 1)] ^= static_cast<std::uint8_t>(uniform(1, 255));
      break;
    }
    case 2: { // an extreme name length, a non-finite stored value
      chunk = valid;
      const std::int32_t length = extremeLengths[uniform(0, std::size(extremeLengths) - 1)];
      std::memcpy(chunk.Data() + 4, &length, sizeof length);
      const double value = extremeValues[uniform(0, std::size(extremeValues) - 1)];
      std::memcpy(chunk.Data() + chunk.Size() - 8 * uniform(1, 16), &value, sizeof value);
      break;
    }
    default: { // cut short or extended
      chunk.AppendBytes(valid.Data(), uniform(0, valid.Size()));
      if (uniform(0, 1)) chunk.Append(static_cast<double>(uniform(-100, 100)));
      break;
    }
    }
    const int start = uniform(0, 9) == 0 ? uniform(INT_MIN / 2, INT_MAX) : uniform(-2, 24);
    const int result = plug->LoadState(chunk, start);
    ASSERT_TRUE(result == -1 || (result > start && result <= chunk.Size()))
        << "round " << round << ": " << result;
    ExpectEveryValueValid(*plug, round);
    ASSERT_FALSE(HasFatalFailure());
  }
}

} // namespace
