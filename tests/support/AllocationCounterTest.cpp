/*
 * Checks AllocationCounter against known sequences of heap and lock calls, so that a zero reported
 * elsewhere can be believed. Each test builds its counter before the calls to be counted and reads
 * it while it is alive. Differences between readings show which call added what.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <shared_mutex>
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
  struct alignas(64) Wide {
    double lanes[8];
  };
  auto aligned = std::make_unique<Wide>();
  // All four owners are still alive here, so their releases are not in the count.
  EXPECT_EQ(counter.Count(), 4u);
}

// The C allocator's calls count on their own, and releases count as well as allocations.
// Volatile pointers keep the compiler from removing a pair it can see the end of.
TEST(AllocationCounter, SeesTheCAllocatorAndReleases) {
  AllocationCounter counter;
  void* volatile block = std::malloc(24);
  const std::size_t afterMalloc = counter.Count();
  block = std::realloc(block, 4096);
  const std::size_t afterRealloc = counter.Count();
  std::free(block);
  const std::size_t afterFree = counter.Count();
  void* volatile zeroed = std::calloc(8, 8);
  const std::size_t afterCalloc = counter.Count();
  std::free(zeroed);
  void* volatile aligned = std::aligned_alloc(64, 256);
  const std::size_t afterAligned = counter.Count();
  std::free(aligned);
  EXPECT_EQ(afterMalloc, 1u);
  // Only a lower bound, because a realloc may add one or two.
  EXPECT_GT(afterRealloc, afterMalloc);
  EXPECT_EQ(afterFree, afterRealloc + 1);
  EXPECT_EQ(afterCalloc, afterFree + 1);
  // Two more: the free of the calloc block, then aligned_alloc.
  EXPECT_EQ(afterAligned, afterCalloc + 2);
  {
    auto released = std::make_unique<int>(3);
    int* volatile seen = released.get();
    (void)seen;
  }
  // Three more: the free of the aligned block, then one new and one delete.
  EXPECT_EQ(counter.Count(), afterAligned + 3) << "operator new and delete";
}

TEST(AllocationCounter, SeesEveryKindOfLock) {
  std::mutex plain;
  std::recursive_mutex recursive;
  std::shared_mutex shared;
  std::timed_mutex timed;
  AllocationCounter counter;
  { std::lock_guard<std::mutex> hold(plain); }
  { std::lock_guard<std::recursive_mutex> hold(recursive); }
  { std::shared_lock<std::shared_mutex> hold(shared); }
  { std::unique_lock<std::shared_mutex> hold(shared); }
  if (plain.try_lock()) plain.unlock();
  if (timed.try_lock_for(std::chrono::milliseconds(1))) timed.unlock();
  // Four guards, one try_lock and one timed try make six; unlocking is not counted.
  EXPECT_EQ(counter.Locks(), 6u);
  EXPECT_EQ(counter.Count(), 0u);
}

TEST(AllocationCounter, CountsNothingWhenNothingIsAllocated) {
  // Built before the counter, so its allocation stays out of the count.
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
    // Joining first ensures the other thread's vector has come and gone before the second reading.
    other.join();
  }
  EXPECT_EQ(counter.Count(), seenByCounter);
}
