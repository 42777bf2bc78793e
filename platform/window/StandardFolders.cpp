/*
 * Works out folder and program paths from environment variables, the XDG user-dirs.dirs file,
 * /proc/self/exe and the dynamic loader. For the desktop and documents folders a configured entry
 * wins, with a folder under $HOME as the fallback. Nothing is cached, so a changed environment or
 * file shows on the next call. The folders are neither created nor checked for existence.
 */
#include "platform/window/StandardFolders.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <system_error>

namespace korvel::window {

namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

fs::path Home() {
  return Environment("HOME");
}

// The folder configured as XDG_<name>_DIR in user-dirs.dirs, or empty. Values
// have the form "$HOME/Folder" or "/absolute/path".
fs::path XdgUserFolder(const std::string& name) {
  const std::string key = "XDG_" + name + "_DIR";
  fs::path config = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset, since its meaning would shift with the working
  // directory.
  if (config.empty() || config.is_relative()) {
    if (Home().empty()) return {};
    config = Home() / ".config";
  }
  std::ifstream file(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    // The key must start the line with '=' right behind it, so commented or indented entries are
    // skipped. The first matching line decides, even when its value turns out unusable.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.rfind("$HOME", 0) == 0) {
      if (Home().empty()) return {};
      std::string rest = value.substr(5);
      // The slashes must go: appending "/Docs" to a path replaces it, so "$HOME/Docs" would end up
      // as "/Docs".
      while (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);
      return rest.empty() ? Home() : Home() / rest;
    }
    if (!value.empty() && value.front() == '/') return value;
    return {};
  }
  return {};
}

fs::path UserFolder(const std::string& xdgName, const char* fallback) {
  fs::path folder = XdgUserFolder(xdgName);
  if (!folder.empty()) return folder;
  if (Home().empty()) return {};
  return Home() / fallback;
}

} // namespace

fs::path HostProgramFile() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program;
}

fs::path ModuleFileContaining(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  fs::path file(info.dli_fname);
  std::error_code error;
  fs::path absolute = fs::absolute(file, error);
  return error ? file : absolute;
}

fs::path DesktopFolder() {
  return UserFolder("DESKTOP", "Desktop");
}

fs::path DocumentsFolder() {
  return UserFolder("DOCUMENTS", "Documents");
}

fs::path ApplicationDataFolder(bool system) {
  if (system) {
    const std::string dirs = Environment("XDG_DATA_DIRS");
    // Without a ':' the whole string is taken. Later entries are not tried: "/a:/b" gives "/a",
    // while "b:/a" falls back to the default.
    const std::string first = dirs.substr(0, dirs.find(':'));
    if (!first.empty() && first.front() == '/') return first;
    return "/usr/local/share";
  }
  const fs::path data = Environment("XDG_DATA_HOME");
  if (!data.empty() && data.is_absolute()) return data;
  if (Home().empty()) return {};
  return Home() / ".local" / "share";
}

} // namespace korvel::window
