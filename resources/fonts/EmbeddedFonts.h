#pragma once

#include <cstddef>

namespace korvel::fonts {

// One font file compiled into the module, with the family name the editor knows it by.
struct EmbeddedFont {
  const char* family;
  const unsigned char* data;
  std::size_t size;
};

// The editor's faces in skin order: 0 text font, 1 spare font, 2 headline font, 3 icon font.
inline constexpr int kEmbeddedFontCount = 4;

// Returns the font at `index`, or an entry with null data and size 0 when `index` is out of range.
EmbeddedFont GetEmbeddedFont(int index);

} // namespace korvel::fonts
