#pragma once

#include "IPlug/PluginDescription.h"

class IPlugBase;

// The two things a plug-in gives every binding.

// The plug-in's description, parameter records included; lives as long as the program. It names
// no binding, so a binding's build-time tools (an LV2 Turtle writer) read it without a plug-in.
// [any thread]
const PluginDescription& PluginInfo();
// A new instance, or null when it cannot be made (nothing is thrown). The caller owns it.
// Compiled with the plug-in class once per binding, so the object derives from that binding's
// base class.
// [setup thread]
IPlugBase* MakePlugin();
