#pragma once

#include <cstdint>

// A text that one side of the module boundary fills for the other.
class AAX_IString {
public:
  virtual ~AAX_IString() = default;
  virtual std::uint32_t Length() const = 0;
  // The text, always terminated.
  virtual const char* Get() const = 0;
  // Replaces the text; null sets "".
  virtual void Set(const char* text) = 0;
};
