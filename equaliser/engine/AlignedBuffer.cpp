/*
 * Allocates with aligned operator new[], matching the header's Deleter, then zero-fills; size
 * counts doubles.
 */
#include "equaliser/engine/AlignedBuffer.h"

#include <algorithm>

AlignedBuffer::AlignedBuffer(std::size_t size)
    : data(static_cast<double*>(
          ::operator new[](size * sizeof(double), std::align_val_t{kAlignment}))),
      size(size) {
  std::fill_n(data.get(), size, 0.0);
}
