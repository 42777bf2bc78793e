/*
 * Creates and removes scratch folders, and swaps environment variables for a scope, putting the
 * old state back in the destructors.
 */
#include "TempDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace korvel::test {

TempDirectory::TempDirectory() {
  // mkdtemp overwrites the X's in this buffer, so the path is taken from it only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path = pattern;
}

TempDirectory::~TempDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

ScopedEnvironment::ScopedEnvironment(std::string variable, const std::optional<std::string>& value)
    : name(std::move(variable)) {
  if (const char* old = std::getenv(name.c_str())) previous = old;
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  if (previous)
    setenv(name.c_str(), previous->c_str(), 1);
  else
    unsetenv(name.c_str());
}

} // namespace korvel::test
