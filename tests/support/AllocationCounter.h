#pragma once

#include <cstddef>

namespace korvel::test {

// Counts, on the calling thread while an instance is alive, the calls a real-time path must not
// make: heap calls (malloc, calloc, realloc, aligned_alloc, posix_memalign, memalign and free;
// every operator new and delete goes through them) and lock calls (pthread mutex, read-write
// and spin locks, which std::mutex, std::recursive_mutex and std::shared_mutex use). Calls made
// by a module loaded with dlopen are seen too. Link the test program with
// korvel_allocation_counter to put the counting functions in front of the C library's.
class AllocationCounter {
public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // Allocations and releases since construction (a realloc may count as both).
  std::size_t Count() const;
  // Lock and try-lock calls since construction.
  std::size_t Locks() const;

private:
  std::size_t startCount;
  std::size_t startLocks;
  bool wasCounting;
};

} // namespace korvel::test
