#pragma once

// The interface's texts: 8-bit fields are byte strings cut to fit, UTF-16 fields (String128,
// the unicode class info) are converted from and to UTF-8. Every field written ends in a zero.

#include "platform/vst3/Vst3Base.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vst3 {

// Copies `text` into `out` (`size` bytes, at least 1), cut to size - 1 bytes.
inline void CopyText(std::string_view text, char8* out, std::size_t size) {
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// UTF-8 into `size` UTF-16 units (at least 1), cut at a whole character; a malformed byte
// becomes U+FFFD.
inline void CopyText16(std::string_view text, char16* out, std::size_t size) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    char32_t c = 0xFFFD;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
      ++i;
    } else {
      c = length == 1 ? lead : lead & (0x7F >> length);
      bool valid = true;
      for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        valid = valid && (next & 0xC0) == 0x80;
        c = (c << 6) | (next & 0x3F);
      }
      if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
      i += valid ? static_cast<std::size_t>(length) : 1;
    }
    const std::size_t units = c > 0xFFFF ? 2 : 1;
    if (n + units > size - 1) break;
    if (units == 2) {
      out[n++] = static_cast<char16>(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = static_cast<char16>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[n++] = static_cast<char16>(c);
    }
  }
  out[n] = 0;
}

// A zero-terminated UTF-16 text (at most `limit` units read) as UTF-8; an unpaired surrogate
// becomes U+FFFD.
inline std::string ToUtf8(const char16* text, std::size_t limit = 128) {
  std::string out;
  if (!text) return out;
  for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < limit && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

} // namespace vst3
