#include "presets/PresetsFolder.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

namespace PresetsFolder {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// XDG base directories must be absolute; a relative value is ignored.
std::string ConfigHome(const std::string& home) {
  const std::string configured = Environment("XDG_CONFIG_HOME");
  if (!configured.empty() && configured.front() == '/') return configured;
  return home + "/.config";
}

// The value of one line of user-dirs.dirs: KEY="$HOME/path" or KEY="/absolute/path", with
// backslash escaping the next character inside the quotes. Anything else is ignored, as the
// xdg-user-dirs tools do.
std::optional<std::string> ParseDirectoryValue(std::string_view value, const std::string& home) {
  if (value.size() < 2 || value.front() != '"') return std::nullopt;
  value.remove_prefix(1);
  std::string result;
  constexpr std::string_view homePrefix = "$HOME";
  if (value.substr(0, homePrefix.size()) == homePrefix) {
    value.remove_prefix(homePrefix.size());
    if (!value.empty() && value.front() != '/' && value.front() != '"') return std::nullopt;
    result = home;
  } else if (value.front() != '/') {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      // "$HOME" alone names the home directory itself.
      while (result.size() > 1 && result.back() == '/')
        result.pop_back();
      return result;
    }
    if (c == '\\' && i + 1 < value.size()) {
      result += value[++i];
      continue;
    }
    result += c;
  }
  return std::nullopt; // no closing quote
}

std::optional<std::string> ConfiguredDocumentsDirectory(const std::string& home) {
  std::ifstream file(ConfigHome(home) + "/user-dirs.dirs");
  constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
  std::optional<std::string> found;
  for (std::string line; std::getline(file, line);) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
      rest.remove_prefix(1);
    if (rest.substr(0, key.size()) != key) continue;
    rest.remove_prefix(key.size());
    // The last valid assignment wins, as when the file is sourced by a shell.
    if (auto value = ParseDirectoryValue(rest, home)) found = std::move(value);
  }
  return found;
}

} // namespace

std::string DocumentsDirectory() {
  const std::string home = Environment("HOME");
  if (home.empty()) return {};
  if (auto configured = ConfiguredDocumentsDirectory(home)) return *configured;
  return home + "/Documents";
}

std::string Default() {
  const std::string documents = DocumentsDirectory();
  if (documents.empty()) return "Korvel/presets";
  return documents + "/Pellwick/Korvel/presets";
}

} // namespace PresetsFolder
