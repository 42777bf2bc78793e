/*
 * Drops cairo's cached fonts before fontconfig shuts down, because they hold fontconfig objects.
 */
#include "platform/window/DrawingCaches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace korvel::window {

void ReleaseDrawingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

} // namespace korvel::window
