#pragma once

#include "IPlug/PluginDescription.h"
#include "equaliser/engine/KorvelParameters.h"

#include <array>

// Korvel's parameter records, in index order (KorvelParameter): the one table the plug-in
// class, the bindings' generators, the editor layout, the tests and the benchmarks read.
extern const std::array<ParameterRecord, kParameterCount> kKorvelParameters;
