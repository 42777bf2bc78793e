#pragma once

#include "IPlug/PluginDescription.h"

class IPlugBase;

// The two things a plug-in gives every binding. Compiled with the plug-in class once per
// binding, so MakePlugin's object derives from that binding's base class.

// The plug-in's description; lives as long as the program.
// [any thread]
const PluginDescription& PluginInfo();
// A new instance, or null when it cannot be made (nothing is thrown). The caller owns it.
// [setup thread]
IPlugBase* MakePlugin();
