#pragma once

// The binding Korvel is built on; naming it in this one place keeps the plug-in class free of
// any particular host. The class is compiled once per binding: each binding's plug-in target
// defines which one (KORVEL_BINDING_AAX or KORVEL_BINDING_LV2).
#if defined(KORVEL_BINDING_AAX) && !defined(KORVEL_BINDING_LV2)
#include "IPlug/IPlugAAX.h"
using KorvelBase = IPlugAAX;
#elif defined(KORVEL_BINDING_LV2) && !defined(KORVEL_BINDING_AAX)
#include "IPlug/IPlugLV2.h"
using KorvelBase = IPlugLV2;
#else
#error "Korvel is built for exactly one binding: define KORVEL_BINDING_AAX or KORVEL_BINDING_LV2"
#endif
