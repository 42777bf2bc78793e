/*
 * Gathers Korvel's description into one record that lives until the program ends. The first call
 * of KorvelInfo builds it, and PluginInfo hands out the same object. Latency, editor size,
 * sample-rate check and parameter table come from their own headers, so a change there arrives
 * here.
 */
#include "equaliser/KorvelInfo.h"

#include "IPlug/PluginEntry.h"
#include "editor/KorvelEditor.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/KorvelVersion.h"
#include "equaliser/engine/EqEngine.h"

namespace {

// Packs four characters with the first in the top byte, so "Korv" gives 0x4B6F7276. The parameter
// type takes only arrays of five chars: four letters and the terminator.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// The null pointer marks the end of the list, so new features go before it.
constexpr const char* kClapFeatures[] = {"audio-effect", "equalizer", nullptr};

PluginDescription Describe() {
  PluginDescription d;
  d.name = "Korvel";
  d.monoName = "Korvel Mono";
  d.maker = "Pellwick";
  // Minor and patch get eight bits each: 1.2.3 would pack to 0x010203, and a patch of 256 would
  // spill into the minor number.
  d.version = KORVEL_VERSION_MAJOR << 16 | KORVEL_VERSION_MINOR << 8 | KORVEL_VERSION_PATCH;
  d.versionText = KORVEL_VERSION_TEXT;
  d.channelConfig = "1-1 2-2";
  d.presetCount = 1;
  d.latencySamples = kKorvelLatencySamples;
  d.editorWidth = KorvelEditor::kDesignWidth;
  d.editorHeight = KorvelEditor::kDesignHeight;
  d.supportsSampleRate = &EqEngine::SupportsSampleRate;

  d.aax.makerId = FourCc("Pwck");
  d.aax.productId = FourCc("Korv");
  d.aax.nativeIds = {FourCc("DOR1"), FourCc("ZER2")};
  d.aax.audioSuiteIds = {FourCc("DUZ1"), FourCc("ROR2")};
  d.aax.bundleId = "com.pellwick.aax.Korvel";
  d.aax.category = 1; // equaliser

  d.lv2.uri = "urn:pellwick:korvel";
  d.lv2.pluginClass = "lv2:EQPlugin";
  d.lv2.license = "urn:pellwick:korvel:licence";

  // Fixed once; hosts store sessions by them.
  d.vst3.processorIds = {{{0x8F, 0x9E, 0x5E, 0x7C, 0xB6, 0xBF, 0xE1, 0x2D, 0xA7, 0xC5, 0xAE, 0xAE,
                           0xDD, 0x75, 0x5E, 0x12},
                          {0x72, 0x3D, 0x0B, 0xE5, 0x3D, 0x5F, 0xB6, 0x17, 0x25, 0x49, 0x6B, 0x96,
                           0xA6, 0x47, 0x68, 0x85}}};
  d.vst3.controllerIds = {{{0x5C, 0x8B, 0x7E, 0x30, 0x19, 0x56, 0x9B, 0x52, 0x0F, 0xD0, 0xB3, 0x92,
                            0x1D, 0x75, 0x5B, 0xA9},
                           {0xA6, 0xF7, 0x41, 0x54, 0x33, 0x7D, 0x72, 0x12, 0xA0, 0x78, 0xC5, 0x3D,
                            0x1D, 0x73, 0x87, 0x74}}};
  d.vst3.subCategories = "Fx|EQ";

  d.clap.ids = {"com.pellwick.korvel", "com.pellwick.korvel.mono"};
  d.clap.features = kClapFeatures;

  d.parameters = kKorvelParameters;
  return d;
}

} // namespace

const PluginDescription& KorvelInfo() {
  // Initialised once even when several threads call first together.
  static const PluginDescription description = Describe();
  return description;
}

const PluginDescription& PluginInfo() {
  return KorvelInfo();
}
