#pragma once

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvel::test {

// A memory device of our own in `folder` (minor 3 is null, 7 full; root may make one), so a fault
// that replaced the device harms nothing; the system's node of that name where making one is not
// allowed.
inline std::filesystem::path MemoryDevice(const std::filesystem::path& folder, const char* name,
                                          unsigned minor) {
  const std::filesystem::path own = folder / name;
  if (mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return own;
  return std::filesystem::path("/dev") / name;
}

} // namespace korvel::test
