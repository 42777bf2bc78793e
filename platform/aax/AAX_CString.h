/*
 * Wraps a std::string so that text can be filled through the interface and used as ordinary C++
 * text inside the module.
 */
#pragma once

#include "platform/aax/AAX_IString.h"

#include <string>
#include <string_view>

// The library's text: an owned byte string behind the AAX_IString interface.
class AAX_CString : public AAX_IString {
public:
  AAX_CString() = default;
  explicit AAX_CString(const char* text) { Set(text); }
  explicit AAX_CString(std::string_view text) : text(text) {}

  // Counts bytes, not characters, without the terminator.
  std::uint32_t Length() const override { return static_cast<std::uint32_t>(text.size()); }
  // The pointer holds only until the text is next changed or the object destroyed.
  const char* Get() const override { return text.c_str(); }
  void Set(const char* newText) override { text = newText ? newText : ""; }

  void Append(std::string_view more) { text.append(more); }
  void Clear() { text.clear(); }
  const std::string& StdString() const { return text; }

  friend bool operator==(const AAX_CString& a, const AAX_CString& b) { return a.text == b.text; }
  friend bool operator==(const AAX_CString& a, std::string_view b) { return a.text == b; }

private:
  std::string text;
};
