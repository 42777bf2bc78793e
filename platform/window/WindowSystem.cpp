/*
 * Holds the process-wide pointer to the installed window system and turns key names into Key
 * values. The pointer is not owned here: installing a system hands back the previous one, so the
 * caller can put it back later.
 */
#include "platform/window/WindowSystem.h"

#include <cctype>
#include <utility>

namespace korvel::window {

namespace {
WindowSystem* current = nullptr;
} // namespace

WindowSystem* CurrentWindowSystem() {
  return current;
}

WindowSystem* SetCurrentWindowSystem(WindowSystem* system) {
  return std::exchange(current, system);
}

Key KeyFromName(const std::string& name) {
  static const std::pair<const char*, Key> named[] = {
      {"Space", Key::Space},       {"Enter", Key::Enter},
      {"Escape", Key::Escape},     {"Backspace", Key::Backspace},
      {"Tab", Key::Tab},           {"Delete", Key::Delete},
      {"Insert", Key::Insert},     {"Home", Key::Home},
      {"End", Key::End},           {"PageUp", Key::PageUp},
      {"PageDown", Key::PageDown}, {"Left", Key::Left},
      {"Right", Key::Right},       {"Up", Key::Up},
      {"Down", Key::Down},         {"Shift", Key::Shift},
      {"Control", Key::Control},   {"Alt", Key::Alt},
  };
  // Whole names are matched first and with exact case, so "space" is not found here and ends as
  // Key::None.
  for (const auto& [text, key] : named) {
    if (name == text) return key;
  }
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    // Relies on the digits being contiguous in Key: "7" gives 60 + 7 = 67.
    if (std::isdigit(c)) return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
    if (std::isalpha(c))
      return static_cast<Key>(static_cast<int>(Key::A) + (std::toupper(c) - 'A'));
  }
  // A lone "F" was already taken as the letter above. "F10" builds 1, then 10, and gives 40 + 10 -
  // 1 = 49; "F0" and "F13" fall through to None.
  if ((name.size() == 2 || name.size() == 3) && name[0] == 'F') {
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return Key::None;
      number = number * 10 + (name[i] - '0');
    }
    if (number >= 1 && number <= 12)
      return static_cast<Key>(static_cast<int>(Key::F1) + number - 1);
  }
  return Key::None;
}

} // namespace korvel::window
