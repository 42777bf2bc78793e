#pragma once

// The editor's geometry and colours in the window-system layer's types.

#include "graphics/Rect.h"
#include "graphics/TextStyle.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>

// The rectangle with each edge cut to whole pixels toward zero.
inline korvel::window::RectI TruncatedRect(const Rect& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
          static_cast<int>(r.bottom)};
}

inline korvel::window::Rgb RgbOf(const Color& c) {
  return {static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
          static_cast<std::uint8_t>(c.blue)};
}
