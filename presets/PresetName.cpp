/*
 * Decides whether a text can name a preset and words the refusal. Check takes the first reason
 * Problem finds and only then quotes the name through Printable; for an accepted name it leaves
 * the refusal string untouched.
 */
#include "presets/PresetName.h"

#include <cstdio>

namespace PresetName {
namespace {

bool IsControl(char c) {
  // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
  // characters without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

const char* Problem(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (name == "." || name == "..") return "it names a folder";
  for (const char c : name) {
    if (c == ',') return "it holds a comma, which separates a preset file's fields";
    // Tested before IsControl, which also matches both characters and would give the vaguer
    // reason.
    if (c == '\n' || c == '\r') return "it holds a line break, which ends a preset file's line";
    if (IsControl(c)) return "it holds a control character";
    if (c == '/' || c == '\\') return "it holds a slash, which separates folders";
  }
  return nullptr;
}

std::string Printable(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (IsControl(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace

bool Check(const std::string& name, std::string& refusal) {
  const char* problem = Problem(name);
  if (problem == nullptr) return true;
  refusal = '"';
  refusal += Printable(name);
  refusal += "\" cannot be a preset name: ";
  refusal += problem;
  return false;
}

} // namespace PresetName
