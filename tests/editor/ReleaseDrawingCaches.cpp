#include "platform/window/DrawingCaches.h"

#include <gtest/gtest.h>

namespace {

// cairo and fontconfig keep process-wide font caches (the text entry box looks its font up by
// name); freeing them once every test has run keeps the leak checker to real leaks.
class ReleaseDrawingCachesAtExit : public ::testing::Environment {
public:
  void TearDown() override { korvel::window::ReleaseDrawingCaches(); }
};

[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ReleaseDrawingCachesAtExit);

} // namespace
