#pragma once

// The binding Korvel is built on; naming it in this one place keeps the plug-in class free of
// any particular host.
#include "IPlug/IPlugAAX.h"

using KorvelBase = IPlugAAX;
