#pragma once

#include "TempDirectory.h"

#include <filesystem>

namespace korvel::test {

// A home folder of its own for a test or a benchmark: HOME points at a fresh temporary folder
// and XDG_CONFIG_HOME is unset, so the user's configuration (and with it the documents folder)
// is looked up below that folder and nothing touches the real home. Both variables come back
// and the folder goes away with the object.
class TemporaryHome {
public:
  TemporaryHome();

  const std::filesystem::path& Path() const { return folder.Path(); }

private:
  TempDirectory folder;
  ScopedEnvironment homeVariable;
  ScopedEnvironment configVariable;
};

} // namespace korvel::test
