#include "bindings/aax/AAXHostWindowSystem.h"

#include "platform/aax/AAX_CHostServices.h"
#include "platform/window/WindowSystem.h"

namespace {

// The host's window system this module installed, so it is removed again (and never left
// dangling) once a host stops offering it.
korvel::window::WindowSystem* installed = nullptr;

} // namespace

void UseHostWindowSystem() {
  namespace kw = korvel::window;
  void* found = nullptr;
  if (AAX_CHostServices::QueryHost(AAX_IID_WindowSystem, &found) != AAX_SUCCESS) found = nullptr;
  auto* offered = static_cast<kw::WindowSystem*>(found);
  if (offered) {
    if (kw::CurrentWindowSystem() != offered) kw::SetCurrentWindowSystem(offered);
    installed = offered;
  } else if (installed) {
    if (kw::CurrentWindowSystem() == installed) kw::SetCurrentWindowSystem(nullptr);
    installed = nullptr;
  }
}
