#pragma once

#include "platform/aax/AAX.h"

#include <cstdint>

class AAX_ICollection;
class AAX_IEffectDescriptor;

// One channel layout of the description, filled anew for each layout.
struct ComponentSetup {
  bool needsMidiInput = false;
  const char* midiInputName = "GlobalMIDI";
  std::uint32_t midiInputMask = 0xffff;
  bool needsMidiOutput = false;
  const char* midiOutputName = ""; // the plug-in's name and " Midi"
  std::uint32_t midiOutputMask = 1;
  bool needsTransport = true;
  int meterCount = 0;
  const AAX_CTypeID* meterIds = nullptr;
  int auxOutputStemCount = 0;
  std::int32_t inputStemFormat = 0;
  std::int32_t outputStemFormat = 0;
  bool wantsSideChain = false;
  bool flag60 = true;
  AAX_CTypeID manufacturerId = 0;
  AAX_CTypeID productId = 0;
  AAX_CTypeID nativeId = 0;
  AAX_CTypeID audioSuiteId = 0;
  std::int32_t latency = 0;
};

// The stem format for a channel count (low 16 bits = the count); 0xFF9C0000 for counts other
// than 1 to 8.
std::int32_t StemFormatFor(int channels);

// The description of the plug-in: names, category, one component per channel layout, the two
// creation procedures. Returns 0 or the OR of the failed results. Called once per registration.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
// One component: the render record's fields, its properties and the render procedure. Returns the
// OR of every result it receives.
AAX_Result DescribeComponent(AAX_IEffectDescriptor* descriptor, const ComponentSetup& setup);

// Creation procedure 0: a new plug-in instance (its AAX_CIPlugParameters part), or null.
// [setup thread]
AAX_IACFUnknown* CreatePlugin();
// The native render procedure over the render records [first, last).
// [audio thread]
void RenderProc(void* const first[], const void* last);
