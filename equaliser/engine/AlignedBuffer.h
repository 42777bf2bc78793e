#pragma once

#include <cstddef>
#include <memory>
#include <new>

// A zeroed, fixed-size block of doubles aligned to 64 bytes (one cache line),
// allocated once at construction.
class AlignedBuffer {
public:
  static constexpr std::size_t kAlignment = 64;

  explicit AlignedBuffer(std::size_t size);

  double* Data() { return data.get(); }
  const double* Data() const { return data.get(); }
  std::size_t Size() const { return size; }

private:
  struct Deleter {
    void operator()(double* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<double[], Deleter> data;
  std::size_t size;
};
