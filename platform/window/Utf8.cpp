/*
 * Converts between UTF-8 and code points, putting U+FFFD in place of malformed input instead of
 * failing. Decoding and validation share one strict decoder, so text passes MakeValidUtf8
 * unchanged when every sequence in it is well formed. The encoder applies the same limits on code
 * points, so its output is always accepted by the decoder.
 */
#include "platform/window/Utf8.h"

#include <cstdint>

namespace korvel::window {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence starting at `pos` and its code point, or
// 0 when the bytes there are not one.
std::size_t DecodeOne(std::string_view text, std::size_t pos, char32_t& out) {
  // Needs pos below text.size(), as the lead byte is read before the length check. The cast keeps
  // bytes from 0x80 up from turning negative where char is signed.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC runs 0x2, 0x82, 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 yields 0, below the 0x80 that two bytes must reach.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

} // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = DecodeOne(text, pos, codePoint);
    if (length == 0) {
      result.push_back(kReplacement);
      // Only one byte is skipped, so a valid character after a broken sequence survives: E2 82 41
      // gives two replacements and then 'A'.
      ++pos;
    } else {
      result.push_back(codePoint);
      pos += length;
    }
  }
  return result;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
  std::string result;
  result.reserve(codePoints.size());
  for (char32_t c : codePoints) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
      result.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      result.push_back(static_cast<char>(0xC0 | (c >> 6)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | (c >> 12)));
      result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | (c >> 18)));
      result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return result;
}

std::string MakeValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = DecodeOne(text, pos, codePoint);
    // One bad sequence sends the whole text through decoding and encoding. The result can be
    // longer than the input, as each rejected byte becomes the three bytes of U+FFFD.
    if (length == 0) return EncodeUtf8(DecodeUtf8(text));
    pos += length;
  }
  return std::string(text);
}

} // namespace korvel::window
