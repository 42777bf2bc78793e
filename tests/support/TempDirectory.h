#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvel::test {

// A fresh folder below the system's temporary folder, removed with everything
// in it when the object goes away.
class TempDirectory {
public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return path; }

private:
  std::filesystem::path path;
};

// Sets (or, with std::nullopt, removes) an environment variable for the
// lifetime of the object and restores the previous value afterwards.
class ScopedEnvironment {
public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::string name;
  std::optional<std::string> previous;
};

} // namespace korvel::test
