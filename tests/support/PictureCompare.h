#pragma once

// Comparing two editor pictures pixel by pixel.

#include <cairo/cairo.h>
#include <cstdint>

namespace korvel::test {

// Pixels that differ between two RGB24 pictures; -1 when their sizes differ.
inline long DifferentPixels(cairo_surface_t* a, cairo_surface_t* b) {
  const int width = cairo_image_surface_get_width(a);
  const int height = cairo_image_surface_get_height(a);
  if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b))
    return -1;
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  long differing = 0;
  for (int y = 0; y < height; ++y) {
    const auto* rowA = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
    const auto* rowB = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
    for (int x = 0; x < width; ++x)
      differing += (rowA[x] & 0xFFFFFFu) != (rowB[x] & 0xFFFFFFu);
  }
  return differing;
}

} // namespace korvel::test
