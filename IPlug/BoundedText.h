#pragma once

#include <cstddef>
#include <cstring>

// Copies at most `limit` bytes of `source` (null counts as "") into `destination`, which holds
// limit + 1 bytes, and terminates it: the core's fixed-size text fields are filled this way.
inline void CopyBoundedText(char* destination, const char* source, std::size_t limit) {
  if (source == nullptr) source = "";
  std::size_t length = 0;
  while (length < limit && source[length] != '\0')
    ++length;
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}
