#include "platform/window/DrawingCaches.h"

#include <gtest/gtest.h>

namespace {

// Empties cairo's font caches after the last test so the leak checker sees only
// what the tests themselves leaked.
class ReleaseCachesAtExit : public ::testing::Environment {
public:
  void TearDown() override { korvel::window::ReleaseDrawingCaches(); }
};

const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new ReleaseCachesAtExit);

} // namespace
