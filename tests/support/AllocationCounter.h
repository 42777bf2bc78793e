#pragma once

#include <cstddef>

namespace korvel::test {

// Counts the heap allocations made through operator new (every form) on the
// calling thread while an instance is alive. Link the test program with
// korvel_allocation_counter to replace the global allocation functions.
class AllocationCounter {
public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  std::size_t Count() const;

private:
  std::size_t startCount;
  bool wasCounting;
};

} // namespace korvel::test
