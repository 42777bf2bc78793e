/*
 * Builds the description a host reads at registration, and supplies the procedures it calls later
 * to make an instance and to render. GetEffectDescriptions walks the plug-in's layout text, turns
 * each pair that parses into a ComponentSetup and hands it to DescribeComponent, which declares
 * the render record's fields and properties. Those field numbers must agree with
 * AAX_SIPlugRenderInfo, because RenderProc reads the records through that struct. Results are
 * OR-ed together, so a later success cannot hide an earlier failure, and the effect is added only
 * when the combined value is success.
 */
#include "bindings/aax/IPlugAAX_Describe.h"

#include "IPlug/PluginEntry.h"
#include "bindings/aax/AAXHostWindowSystem.h"
#include "bindings/aax/AAX_CEffectGUI_IPLUG.h"
#include "bindings/aax/IPlugAAX.h"
#include "platform/aax/AAX_CHostServices.h"
#include "platform/aax/AAX_ICollection.h"
#include "platform/aax/AAX_IComponentDescriptor.h"
#include "platform/aax/AAX_IEffectDescriptor.h"
#include "platform/aax/AAX_IPropertyMap.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <tuple>

namespace {

// Render-record fields.
constexpr AAX_CFieldIndex kInputsField = 0;
constexpr AAX_CFieldIndex kOutputsField = 1;
constexpr AAX_CFieldIndex kBufferLengthField = 2;
constexpr AAX_CFieldIndex kMidiOutputField = 3;
constexpr AAX_CFieldIndex kMidiInputField = 4;
constexpr AAX_CFieldIndex kTransportField = 5;
constexpr AAX_CFieldIndex kMetersField = 7;
// Bytes declared for a field that exists just to keep its number occupied.
constexpr std::int32_t kPlaceholderSize = 4;

// The caller passes its own __LINE__, since the macro used in here would name this function for
// each failure. Reporting does not stop the caller.
void ReportFailure(int line) {
  AAX_CHostServices::HandleAssertFailure(__FILE__, line, "err == AAX_SUCCESS");
}

// Calls `use` for each newline-separated piece of `text`, stopping at the first empty one.
template <typename Use>
void ForEachPiece(const char* text, Use use) {
  const std::string all(text);
  std::size_t start = 0;
  // "AB\nC" gives "AB" from 0 to 2, then "C" from 3 to the end at 4; start becomes 5, past the
  // size, and the loop ends.
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    // An empty text, a trailing newline and two newlines in a row all end here.
    if (end == start) break;
    use(all.substr(start, end - start));
    start = end + 1;
  }
}

// The MIDI output node's name: the plug-in's name and " Midi".
const char* MidiOutputName() {
  // Static, so the pointer stays valid after the return, for each setup that holds it.
  static const std::string name = std::string(PluginInfo().name) + " Midi";
  return name.c_str();
}

// `layout` indexes both id arrays unchecked, so the caller has to keep it within them. Members not
// set here keep their defaults: a transport node, but no MIDI input or output node.
ComponentSetup SetupFor(const PluginDescription& info, int inputs, int outputs, int layout) {
  ComponentSetup setup;
  setup.midiOutputName = MidiOutputName();
  setup.inputStemFormat = StemFormatFor(inputs);
  setup.outputStemFormat = StemFormatFor(outputs);
  setup.manufacturerId = info.aax.makerId;
  setup.productId = info.aax.productId;
  setup.nativeId = info.aax.nativeIds[static_cast<std::size_t>(layout)];
  setup.audioSuiteId = info.aax.audioSuiteIds[static_cast<std::size_t>(layout)];
  setup.latency = info.latencySamples;
  return setup;
}

} // namespace

std::int32_t StemFormatFor(int channels) {
  static constexpr std::uint32_t kFormats[] = {0x00000001, 0x00010002, 0x00020003, 0x00040004,
                                               0x00050005, 0x00060006, 0x00080007, 0x000C0008};
  // Tested before the table is indexed. Six channels read entry 5, 0x00060006, whose low half is 6
  // again.
  if (channels < 1 || channels > 8) return static_cast<std::int32_t>(0xFF9C0000u);
  return static_cast<std::int32_t>(kFormats[channels - 1]);
}

AAX_Result DescribeComponent(AAX_IEffectDescriptor* descriptor, const ComponentSetup& setup) {
  if (!descriptor) return AAX_ERROR_NULL_OBJECT;
  AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
  if (!component) return AAX_ERROR_NULL_OBJECT;
  AAX_Result result = AAX_SUCCESS;

  // A field without a node still gets 4 bytes of private data, so its number is declared either
  // way and the later fields keep their places in the record.
  result |= setup.needsMidiInput ? component->AddMIDINode(kMidiInputField, AAX_eMIDINodeType_Global,
                                                          setup.midiInputName, setup.midiInputMask)
                                 : component->AddPrivateData(kMidiInputField, kPlaceholderSize, 0);
  result |= setup.needsMidiOutput
                ? component->AddMIDINode(kMidiOutputField, AAX_eMIDINodeType_LocalOutput,
                                         setup.midiOutputName, setup.midiOutputMask)
                : component->AddPrivateData(kMidiOutputField, kPlaceholderSize, 0);
  result |= setup.needsTransport
                ? component->AddMIDINode(kTransportField, AAX_eMIDINodeType_Transport, "Transport",
                                         0xffff)
                : component->AddPrivateData(kTransportField, kPlaceholderSize, 0);

  result |= component->AddAudioIn(kInputsField);
  result |= component->AddAudioOut(kOutputsField);
  result |= component->AddAudioBufferLength(kBufferLengthField);

  // This plug-in declares no meters and no auxiliary output stems.
  result |= component->AddPrivateData(kMetersField, kPlaceholderSize, 0);
  // ResetFieldData expects exactly this size, 8 bytes, when it stores the instance pointer in the
  // field.
  result |= component->AddPrivateData(kPrivateDataField, sizeof(AAX_SIPlugPrivateData), 0);

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  // Leaves before AddComponent, so a component without properties is not added to the effect.
  if (!properties) return result | AAX_ERROR_NULL_OBJECT;
  result |= properties->AddProperty(AAX_eProperty_LatencyContribution, setup.latency);
  result |= properties->AddProperty(AAX_eProperty_InputStemFormat, setup.inputStemFormat);
  result |= properties->AddProperty(AAX_eProperty_OutputStemFormat, setup.outputStemFormat);
  result |= properties->AddProperty(AAX_eProperty_Flag60, setup.flag60 ? 1 : 0);
  result |= properties->AddProperty(AAX_eProperty_ManufacturerID,
                                    static_cast<AAX_CPropertyValue>(setup.manufacturerId));
  result |= properties->AddProperty(AAX_eProperty_ProductID,
                                    static_cast<AAX_CPropertyValue>(setup.productId));
  result |= properties->AddProperty(AAX_eProperty_PlugInID_Native,
                                    static_cast<AAX_CPropertyValue>(setup.nativeId));
  // A layout whose id is AAX_ID_NONE gets no AudioSuite property.
  if (setup.audioSuiteId != AAX_ID_NONE)
    result |= properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite,
                                      static_cast<AAX_CPropertyValue>(setup.audioSuiteId));

  result |= component->AddProcessProc_Native(RenderProc, properties, nullptr, nullptr, nullptr);
  return result | descriptor->AddComponent(component);
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  if (!collection) return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
  if (!descriptor) return AAX_ERROR_NULL_OBJECT;

  const PluginDescription& info = PluginInfo();
  AAX_Result result = AAX_SUCCESS;
  // A name of several lines gives one effect name and one package name per line; of the two, only
  // the AddName results count towards success.
  ForEachPiece(info.name, [&](const std::string& piece) {
    result |= descriptor->AddName(piece.c_str());
    collection->AddPackageName(piece.c_str());
  });
  result |= descriptor->AddCategory(info.aax.category);

  // Each "in-out" pair of the layout text that parses gives the next component.
  constexpr int kLayoutCount = static_cast<int>(std::tuple_size_v<decltype(info.aax.nativeIds)>);
  const std::string layouts(info.channelConfig);
  int described = 0;
  // "1-1 2-2" gives layout 0 at offset 0 and layout 1 at offset 4. A word that does not parse uses
  // up no index, so the ids go to the parsed pairs in order; pairs beyond the id array are
  // ignored.
  for (std::size_t start = 0; start < layouts.size() && described < kLayoutCount;) {
    int inputs = 0;
    int outputs = 0;
    if (std::sscanf(layouts.c_str() + start, "%d-%d", &inputs, &outputs) == 2) {
      const AAX_Result d =
          DescribeComponent(descriptor, SetupFor(info, inputs, outputs, described));
      // `result` holds the outcome of the names, the category and the earlier layouts, so a
      // failure among those is reported here too.
      if (result != AAX_SUCCESS || d != AAX_SUCCESS) ReportFailure(__LINE__);
      result |= d;
      ++described;
    }
    const std::size_t space = layouts.find(' ', start);
    if (space == std::string::npos) break;
    start = space + 1;
  }

  // The single | makes both registrations run even when the first one fails.
  result |= descriptor->AddProcPtr(CreatePlugin, AAX_eProcPtrID_Create_EffectParameters) |
            descriptor->AddProcPtr(CreateEditorBridge, AAX_eProcPtrID_Create_EffectGUI);

  if (result != AAX_SUCCESS) {
    ReportFailure(__LINE__);
  } else {
    // The combined value is AAX_SUCCESS here, so replacing it with this call's result loses
    // nothing.
    result = collection->AddEffect(info.aax.bundleId, descriptor);
    if (result != AAX_SUCCESS) ReportFailure(__LINE__);
  }

  // Maker and version are set whether or not the effect was added, and do not change the returned
  // result.
  ForEachPiece(info.maker,
               [&](const std::string& piece) { collection->SetManufacturerName(piece.c_str()); });
  collection->SetPackageVersion(info.version);
  return result;
}

// An exception ends here as null instead of crossing into the host. Until release(), the
// unique_ptr deletes the instance on an early exit.
AAX_IACFUnknown* CreatePlugin() {
  try {
    UseHostWindowSystem();
    std::unique_ptr<IPlugBase> plug(MakePlugin());
    // The plug-in is compiled on this binding, so the cast fails only for a mislinked module.
    auto* aax = dynamic_cast<IPlugAAX*>(plug.get());
    if (!aax) return nullptr;
    plug.release();
    // Ownership passes to the caller. The cast picks the AAX_CIPlugParameters part, whose address
    // may differ from that of the IPlugBase part.
    return static_cast<AAX_CIPlugParameters*>(aax);
  } catch (...) {
    return nullptr;
  }
}

// A null record, or one whose private data holds no instance, is skipped and its output buffers
// are left untouched.
void RenderProc(void* const first[], const void* last) {
  for (void* const* record = first; record && record < static_cast<void* const*>(last); ++record) {
    auto* info = static_cast<AAX_SIPlugRenderInfo*>(*record);
    if (info && info->privateData && info->privateData->effect)
      info->privateData->effect->RenderBlock(info);
  }
}
