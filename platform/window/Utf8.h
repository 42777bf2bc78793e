#pragma once

// UTF-8 helpers for text that may come from outside (state chunks, file names):
// invalid byte sequences decode as U+FFFD, so the result is always valid.

#include <string>
#include <string_view>

namespace korvel::window {

// Code points of `text`; every byte that does not start a well-formed sequence
// (stray continuation bytes, overlong forms, surrogates, values above U+10FFFF,
// truncated sequences) becomes one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codePoints);
// `text` itself when it is valid UTF-8, otherwise a copy with each invalid byte
// shown as U+FFFD.
std::string MakeValidUtf8(std::string_view text);

} // namespace korvel::window
