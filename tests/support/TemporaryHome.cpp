/*
 * Builds a throwaway home; the folder must exist before HOME names it.
 */
#include "TemporaryHome.h"

namespace korvel::test {

TemporaryHome::TemporaryHome()
    : homeVariable("HOME", folder.Path().string()),
      configVariable("XDG_CONFIG_HOME", std::nullopt) {}

} // namespace korvel::test
