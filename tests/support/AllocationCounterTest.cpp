#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using korvel::test::AllocationCounter;

// The zero-allocation tests elsewhere are only worth something if the counter
// really sees allocations.
TEST(AllocationCounter, SeesEveryFormOfNew) {
  AllocationCounter counter;
  auto single = std::make_unique<int>(1);
  auto array = std::make_unique<double[]>(16);
  std::vector<int> grown(100);
  struct alignas(64) Wide { double lanes[8]; };
  auto aligned = std::make_unique<Wide>();
  EXPECT_EQ(counter.Count(), 4u);
}

TEST(AllocationCounter, CountsNothingWhenNothingIsAllocated) {
  std::vector<int> before(10);
  AllocationCounter counter;
  before[3] = 4;
  EXPECT_EQ(counter.Count(), 0u);
}

TEST(AllocationCounter, OnlyCountsTheCallingThread) {
  AllocationCounter counter;
  std::size_t seenByCounter = 0;
  {
    std::thread other([] { std::vector<int> elsewhere(50); });
    seenByCounter = counter.Count(); // the thread object itself allocates here
    other.join();
  }
  EXPECT_EQ(counter.Count(), seenByCounter);
}
