#pragma once

// The binding Korvel is built on. The class is compiled once per binding, and each binding's
// plug-in target names its base class and the header declaring it (korvel_plugin_for_binding in
// equaliser/CMakeLists.txt), so the plug-in class names no host and a new binding adds nothing
// here.
#if !defined(KORVEL_BINDING_HEADER) || !defined(KORVEL_BINDING_CLASS)
#error "Korvel is built for one binding: KORVEL_BINDING_HEADER and KORVEL_BINDING_CLASS name it"
#endif
#include KORVEL_BINDING_HEADER
using KorvelBase = KORVEL_BINDING_CLASS;
