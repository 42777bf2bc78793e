// Korvel.lv2 as hosts see it: the ports lilv reads, audio through run() against the AAX-shaped
// module, block lengths, port changes, the host's bypass, latency, real-time safety and the
// rates it refuses; lv2apply on the bundle.

#include "AllocationCounter.h"
#include "BypassToggle.h"
#include "LV2TestSupport.h"
#include "ModuleReference.h"
#include "equaliser/Korvel.h"
#include "equaliser/KorvelParameters.h"
#include "host/AudioFile.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <sys/wait.h>
#include <tuple>

namespace korvel::test {
namespace {

// Checks the built LV2 bundle from the host's side: what lilv reads from it is compared with the
// parameter records, and what run() renders is compared with the AAX-shaped module, a second LV2
// instance or the delayed input. Settings reach LV2 as port floats and the module as typed text,
// so one table drives both. Parameter ports are often addressed by position: the audio ports come
// first, then the sixteen parameters in the order of this list, then enabled and latency.
// Instances carry audio state from one render to the next, so two renders compare only if both
// sides have had the same input before.
constexpr const char* kSymbols[] = {"drive",
                                    "low_shelf_freq",
                                    "low_shelf_gain",
                                    "mid_freq",
                                    "mid_gain",
                                    "high_shelf_freq",
                                    "high_shelf_gain",
                                    "high_pass_freq",
                                    "phase",
                                    "bypass",
                                    "low_shelf_bypass",
                                    "mid_bypass",
                                    "high_shelf_bypass",
                                    "high_pass_bypass",
                                    "output",
                                    "soft_tran"};

// One setting in both hosts' terms: the AAX host's parameter name and text, the LV2 symbol and
// port value. The values are the short decimals a user types.
struct Setting {
  const char* name;
  // Typed text for SetFromText; a switch is written as a word, so "on" here goes with 1.0f in the
  // port field.
  const char* text;
  const char* symbol;
  // Has to be the float nearest to the text's value. 1.2 and 0.6 have no exact float, so the two
  // hosts agree only if the plug-in turns the port's float back into the decimal.
  float port;
};

// No bypass switch is in the table: the tests that use it also rely on the output differing from
// the input, which a bypassed chain would defeat.
constexpr Setting kAudibleSettings[] = {
    {"Drive", "6", "drive", 6.0f},
    {"Low Shelf Gain", "6", "low_shelf_gain", 6.0f},
    {"Mid Freq", "1.2", "mid_freq", 1.2f},
    {"Mid Gain", "-4", "mid_gain", -4.0f},
    {"High Shelf Gain", "3", "high_shelf_gain", 3.0f},
    {"High Pass Freq", "80", "high_pass_freq", 80.0f},
    {"Output", "-3", "output", -3.0f},
    {"Soft Tran", "0.6", "soft_tran", 0.6f},
    {"Phase", "on", "phase", 1.0f},
};

// Googletest builds a new fixture for each test, so the host, its log messages and the home folder
// inherited from LV2Test start fresh.
class KorvelLV2 : public LV2Test {
protected:
  // The same settings through the AAX-shaped module, rendered in blocks of `block` frames.
  Audio RenderThroughModule(const Audio& input, const Setting* settings, std::size_t count,
                            int block) {
    std::string error;
    auto module = LoadKorvelModule(error);
    // EXPECT with an explicit return, because ASSERT can't be used in a function that returns a
    // value. The empty audio returned here then fails the caller's comparison as well.
    EXPECT_TRUE(module) << error;
    if (!module) return {};
    // The number of channels comes from the input, so mono noise makes a mono instance. The rate
    // is fixed at 48 kHz, and the LV2 side of a comparison has to run at the same one.
    auto instance = PluginInstance::Create(*module, static_cast<int>(input.size()), 48000.0, error);
    EXPECT_TRUE(instance) << error;
    if (!instance) return {};
    // With a count of 0 the pointer is never read, so a caller may pass null to hear the defaults.
    for (std::size_t i = 0; i < count; ++i)
      SetFromText(*instance, settings[i].name, settings[i].text);
    return RenderInBlocks(*instance, input, block);
  }

  // Call it before the first Render: ports set by then are where the plug-in starts, while a later
  // change may glide and no longer match a render that began with the value.
  static void Apply(LilvTestInstance& instance, const Setting* settings, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      instance.Set(settings[i].symbol, settings[i].port);
  }

  // Returns a copy, so the caller may free the node straight afterwards; the node itself is not
  // freed here. A null node reads as "", which turns missing metadata into a failed comparison and
  // not a crash.
  std::string NodeText(const LilvNode* node) { return node ? lilv_node_as_string(node) : ""; }
};

// A label without a unit gives "", the same text the test below uses for a port that declares no
// unit. A new label needs a line here, or its port fails as soon as it declares a unit.
const char* UnitUriFor(const char* label) {
  if (std::strcmp(label, "dB") == 0) return LV2_UNITS__db;
  if (std::strcmp(label, "Hz") == 0) return LV2_UNITS__hz;
  if (std::strcmp(label, "kHz") == 0) return LV2_UNITS__khz;
  return "";
}

TEST_F(KorvelLV2, ListsBothPluginsWithPortsFromTheParameterRecords) {
  const std::unique_ptr<Korvel> records(CreateKorvel());
  ASSERT_TRUE(records);
  // Asserted because the loops below use 16 as a fixed bound and dereference GetParameter(i)
  // without a check.
  ASSERT_EQ(records->ParameterCount(), 16);
  // These nodes belong to the test and serve both plug-ins, so they are freed after the loop and
  // not inside it.
  LilvNode* unitPredicate = host.NewUri(LV2_UNITS__unit);
  LilvNode* toggled = host.NewUri(LV2_CORE__toggled);
  LilvNode* enabled = host.NewUri(LV2_CORE__enabled);
  LilvNode* controlInput = host.NewUri(LV2_CORE__InputPort);
  LilvNode* hardRT = host.NewUri(LV2_CORE__hardRTCapable);
  LilvNode* stateInterface = host.NewUri(LV2_STATE__interface);

  // Hosts that list both plug-ins in one list tell them apart by name.
  const struct {
    const char* uri;
    const char* name;
    int channels;
    // Symbols in port order, inputs before outputs; the loop below compares them by index.
    std::vector<std::string> audio;
  } plugins[] = {{kStereoUri, "Korvel", 2, {"in_l", "in_r", "out_l", "out_r"}},
                 {kMonoUri, "Korvel Mono", 1, {"in", "out"}}};
  for (const auto& expected : plugins) {
    SCOPED_TRACE(expected.uri);
    const LilvPlugin* plugin = host.Plugin(expected.uri);
    ASSERT_NE(plugin, nullptr);
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_EQ(NodeText(name), expected.name);
    lilv_node_free(name);
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    EXPECT_EQ(NodeText(author), "Pellwick");
    lilv_node_free(author);
    // A required feature would make hosts that lack it refuse the plug-in; lv2apply and the tests
    // with HostFeatures::None depend on there being none.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(optional, hardRT));
    lilv_nodes_free(optional);
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, stateInterface));

    const int c = expected.channels;
    // Audio in and out, sixteen parameters, then enabled and latency: 4 + 16 + 2 = 22 ports in
    // stereo, 2 + 16 + 2 = 20 in mono.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), static_cast<std::uint32_t>(2 * c + 16 + 2));
    for (int i = 0; i < 2 * c; ++i)
      EXPECT_EQ(NodeText(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i))),
                expected.audio[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 16; ++i) {
      const IPlugParameter& record = *records->GetParameter(i);
      SCOPED_TRACE(record.Name());
      // Parameter i sits just after the audio ports: drive is port 4 in stereo and port 2 in mono.
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, 2 * c + i);
      EXPECT_EQ(NodeText(lilv_port_get_symbol(plugin, port)), kSymbols[i]);
      LilvNode* portName = lilv_port_get_name(plugin, port);
      EXPECT_EQ(NodeText(portName), record.Name());
      lilv_node_free(portName);
      LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
      // lilv hands over new nodes that the caller frees, and leaves a pointer null where the port
      // states no such value, hence the assertion before they are read.
      lilv_port_get_range(plugin, port, &def, &min, &max);
      ASSERT_TRUE(def && min && max);
      // The records hold doubles and ports hold floats. Without the cast a default such as 4.1
      // would never compare equal, since its nearest float is a slightly different number.
      EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(record.DefaultValue()));
      EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(record.MinValue()));
      EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(record.MaxValue()));
      lilv_node_free(def);
      lilv_node_free(min);
      lilv_node_free(max);
      LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate);
      EXPECT_EQ(units ? NodeText(lilv_nodes_get(units, lilv_nodes_begin(units))) : "",
                UnitUriFor(record.Label()));
      lilv_nodes_free(units);
      // Comparing the two booleans checks both directions: a switch must be marked as toggled, and
      // a continuous control must not be.
      EXPECT_EQ(lilv_port_has_property(plugin, port, toggled),
                record.Kind() == ParameterKind::Bool);
    }
    // Found by its designation, as a host looks for a bypass control without knowing the symbol.
    // It follows the parameters, at index 20 in stereo and 18 in mono, with latency right after
    // it.
    const LilvPort* enabledPort =
        lilv_plugin_get_port_by_designation(plugin, controlInput, enabled);
    ASSERT_NE(enabledPort, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin, enabledPort), static_cast<std::uint32_t>(2 * c + 16));
    EXPECT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), static_cast<std::uint32_t>(2 * c + 17));
  }
  for (LilvNode* node : {unitPredicate, toggled, enabled, controlInput, hardRT, stateInterface})
    lilv_node_free(node);
}

// The table's symbols are the ports' symbols, those of the first LV2 release: a renamed
// parameter keeps its port, so saved sessions keep their values.
TEST_F(KorvelLV2, PortSymbolsAreTheTablesStableSymbols) {
  const std::unique_ptr<Korvel> plug(CreateKorvel());
  ASSERT_TRUE(plug);
  // The loop runs over the table but indexes kSymbols too, so a parameter added to just one of
  // them has to stop the test here.
  ASSERT_EQ(std::size(kSymbols), kKorvelParameters.size());
  const LilvPlugin* plugin = host.Plugin(kStereoUri);
  ASSERT_NE(plugin, nullptr);
  for (std::size_t i = 0; i < kKorvelParameters.size(); ++i) {
    const ParameterRecord& record = kKorvelParameters[i];
    SCOPED_TRACE(kSymbols[i]);
    // The index doubles as the position in the table and as the offset of the port, so a record
    // out of place would send a port's value to another parameter.
    EXPECT_EQ(record.index, static_cast<int>(i));
    EXPECT_STREQ(record.symbol, kSymbols[i]);
    EXPECT_STREQ(plug->GetParameter(record.index)->Name(), record.name);
    // The stereo plug-in's four audio ports come first, which makes the first parameter port 4.
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, 4 + static_cast<std::uint32_t>(i));
    EXPECT_EQ(NodeText(lilv_port_get_symbol(plugin, port)), kSymbols[i]);
  }
}

// Hosts draw the frequencies' sliders and lanes logarithmically and show the controls in the
// editor's groups; the audio ports form a stereo (or mono) input and output.
TEST_F(KorvelLV2, PortsCarryTheirGroupsAndLogarithmicFrequencies) {
  // In the order of kSymbols, not of the editor: entry 8 is phase, in "Input", and entry 9 is
  // bypass, in "Output".
  const char* groups[] = {"Input",      "Low Shelf",  "Low Shelf",  "Mid",
                          "Mid",        "High Shelf", "High Shelf", "High Pass",
                          "Input",      "Output",     "Low Shelf",  "Mid",
                          "High Shelf", "High Pass",  "Output",     "Output"};
  // These are parameter indices, looked up below by port offset; that works because the table's
  // order is the ports' order.
  const std::vector<int> logarithmic = {Korvel::kLowShelfFreq, Korvel::kMidFreq,
                                        Korvel::kHighShelfFreq, Korvel::kHighPassFreq};
  LilvWorld* world = host.World();
  LilvNode* groupPredicate = host.NewUri(LV2_PORT_GROUPS__group);
  LilvNode* logProperty = host.NewUri(LV2_PORT_PROPS__logarithmic);
  LilvNode* name = host.NewUri(LV2_CORE__name);
  LilvNode* type = host.NewUri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
  LilvNode* designation = host.NewUri(LV2_CORE__designation);
  LilvNode* mainInput = host.NewUri(LV2_PORT_GROUPS__mainInput);
  LilvNode* mainOutput = host.NewUri(LV2_PORT_GROUPS__mainOutput);
  // The name of the one group the port is in (the caller frees it), or null.
  const auto groupNameOf = [&](const LilvPlugin* plugin, const LilvPort* port) -> LilvNode* {
    // A port in two groups gives null just as a port in none does, so either one fails the
    // comparison with the expected name.
    LilvNodes* values = lilv_port_get_value(plugin, port, groupPredicate);
    const LilvNode* group = values && lilv_nodes_size(values) == 1
                                ? lilv_nodes_get(values, lilv_nodes_begin(values))
                                : nullptr;
    LilvNode* groupName = group ? lilv_world_get(world, group, name, nullptr) : nullptr;
    // The group node is borrowed from this collection, so its name has to be fetched before the
    // collection is freed. The name is a node of its own and outlives it.
    lilv_nodes_free(values);
    return groupName;
  };
  const struct {
    const char* uri;
    int channels;
    const char* groupClass;
    // One for each channel in port order; the same list serves the inputs and the outputs.
    std::vector<std::string> designations;
  } plugins[] = {{kStereoUri,
                  2,
                  LV2_PORT_GROUPS__StereoGroup,
                  {LV2_PORT_GROUPS__left, LV2_PORT_GROUPS__right}},
                 {kMonoUri, 1, LV2_PORT_GROUPS__MonoGroup, {LV2_PORT_GROUPS__center}}};
  for (const auto& expected : plugins) {
    SCOPED_TRACE(expected.uri);
    const LilvPlugin* plugin = host.Plugin(expected.uri);
    ASSERT_NE(plugin, nullptr);
    const int c = expected.channels;
    // The second value is the group's first port: inputs start at 0 and outputs at c, so the
    // stereo outputs are ports 2 and 3.
    for (const auto& [predicate, firstPort, groupName] :
         {std::tuple{mainInput, 0, "Input"}, std::tuple{mainOutput, c, "Output"}}) {
      LilvNodes* mains = lilv_plugin_get_value(plugin, predicate);
      ASSERT_EQ(mains ? lilv_nodes_size(mains) : 0u, 1u);
      // Borrowed from mains, which is why mains is freed only after the loop over the channels.
      const LilvNode* main = lilv_nodes_get(mains, lilv_nodes_begin(mains));
      LilvNode* groupClass = host.NewUri(expected.groupClass);
      EXPECT_TRUE(lilv_world_ask(world, main, type, groupClass));
      lilv_node_free(groupClass);
      for (int i = 0; i < c; ++i) {
        SCOPED_TRACE(firstPort + i);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, firstPort + i);
        LilvNodes* values = lilv_port_get_value(plugin, port, groupPredicate);
        ASSERT_EQ(values ? lilv_nodes_size(values) : 0u, 1u);
        // The port must point at the very group the plug-in names as its main input or output;
        // another group with the same label would not do.
        EXPECT_TRUE(lilv_node_equals(lilv_nodes_get(values, lilv_nodes_begin(values)), main));
        lilv_nodes_free(values);
        LilvNodes* designations = lilv_port_get_value(plugin, port, designation);
        EXPECT_EQ(designations
                      ? NodeText(lilv_nodes_get(designations, lilv_nodes_begin(designations)))
                      : "",
                  expected.designations[static_cast<std::size_t>(i)]);
        lilv_nodes_free(designations);
        LilvNode* text = lilv_world_get(world, main, name, nullptr);
        EXPECT_EQ(NodeText(text), groupName);
        lilv_node_free(text);
      }
      lilv_nodes_free(mains);
    }
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(kSymbols[i]);
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, 2 * c + i);
      LilvNode* groupName = groupNameOf(plugin, port);
      EXPECT_EQ(NodeText(groupName), groups[i]);
      lilv_node_free(groupName);
      // Checked for all sixteen, so a gain or a switch marked logarithmic fails just as a
      // frequency without the mark does.
      EXPECT_EQ(lilv_port_has_property(plugin, port, logProperty),
                std::find(logarithmic.begin(), logarithmic.end(), i) != logarithmic.end());
    }
  }
  for (LilvNode* node :
       {groupPredicate, logProperty, name, type, designation, mainInput, mainOutput})
    lilv_node_free(node);
}

TEST_F(KorvelLV2, RendersSampleForSampleAsTheAaxModule) {
  // The module and the LV2 plug-in are compared at both widths, as stereo and mono are separate
  // plug-ins in the bundle.
  for (const int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    const Audio input = Noise(channels, 24000);
    const Audio expected =
        RenderThroughModule(input, kAudibleSettings, std::size(kAudibleSettings), 512);
    auto lv2 = Instance(channels == 2 ? kStereoUri : kMonoUri);
    ASSERT_TRUE(lv2);
    Apply(*lv2, kAudibleSettings, std::size(kAudibleSettings));
    const Audio output = lv2->Render(input, {512});
    ExpectSameAudio(output, expected, "LV2 against AAX");
    // The settings are audible, so equal output means equal processing.
    EXPECT_NE(output[0][1000], input[0][1000 - 2]);
  }
  // With nothing changed the defaults (Mid Freq 4.1, which a float port holds only
  // approximately) sound as they do in the module.
  const Audio input = Noise(2, 4800);
  auto lv2 = Instance();
  ASSERT_TRUE(lv2);
  ExpectSameAudio(lv2->Render(input, {512}), RenderThroughModule(input, nullptr, 0, 512),
                  "defaults");
}

TEST_F(KorvelLV2, AnyBlockLengthAndInPlaceBuffersRenderAlike) {
  const Audio input = Noise(2, 9000);
  auto reference = Instance();
  ASSERT_TRUE(reference);
  Apply(*reference, kAudibleSettings, std::size(kAudibleSettings));
  // The whole input in a single run() is the reference; the cases below cut the same 9000 frames
  // differently.
  const Audio expected = reference->Render(input, {9000});

  const struct {
    const char* what;
    // Lengths of successive runs, used again when the list is shorter than the input. The varying
    // list adds up to 6315 frames, so 9000 frames need part of it a second time.
    std::vector<int> blocks;
    // Output is written over the input here, so a sample the plug-in still needs must be read
    // before its place is overwritten.
    bool inPlace;
    // With HostFeatures::None the plug-in learns nothing from the host about block lengths and
    // still has to take a run of 9000 frames.
    HostFeatures features;
  } cases[] = {
      {"1", {1}, false, HostFeatures::Full},
      {"7", {7}, false, HostFeatures::Full},
      {"512", {512}, false, HostFeatures::Full},
      {"4096", {4096}, false, HostFeatures::Full},
      {"varying with empty runs", {0, 1, 13, 700, 0, 3, 4096, 2, 1500}, false, HostFeatures::Full},
      {"in place", {512}, true, HostFeatures::Full},
      {"in place varying", {5, 1024, 333}, true, HostFeatures::Full},
      {"no features, one frame (lv2apply)", {1}, false, HostFeatures::None},
      {"no features, longer than the block size", {9000}, false, HostFeatures::None},
  };
  for (const auto& c : cases) {
    // A new instance for each case, since filter and delay contents left by the last one would
    // change the first samples.
    auto instance = Instance(kStereoUri, c.features);
    ASSERT_TRUE(instance) << c.what;
    Apply(*instance, kAudibleSettings, std::size(kAudibleSettings));
    ExpectSameAudio(instance->Render(input, c.blocks, c.inPlace), expected, c.what);
  }
}

TEST_F(KorvelLV2, AZeroLengthRunReadsThePortsAndTouchesNoAudio) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  // The outputs start at 7.0, a value silence or the 0.25 input would not leave there, so even a
  // write of zeros shows.
  std::vector<float> in(64, 0.25f), outL(64, 7.0f), outR(64, 7.0f);
  const float* ins[] = {in.data(), in.data()};
  float* outs[] = {outL.data(), outR.data()};
  instance->Set("drive", 12.0f);
  instance->Run(ins, outs, 0);
  EXPECT_EQ(outL, std::vector<float>(64, 7.0f));
  EXPECT_EQ(outR, std::vector<float>(64, 7.0f));
  // Latency is an output port that run() fills in. A host may make an empty run just to learn it,
  // so the value has to be there although no audio was processed.
  EXPECT_EQ(instance->Get("latency"), static_cast<float>(Korvel::kLatencySamples));
}

TEST_F(KorvelLV2, APortChangeIsHeardFromTheNextRunClampedAndNaNIgnored) {
  const Audio input = Noise(2, 1024);
  // The input is cut at frame 512 so that the port can change exactly between two runs while the
  // audio carries on without a gap.
  const Audio first{{input[0].begin(), input[0].begin() + 512},
                    {input[1].begin(), input[1].begin() + 512}};
  const Audio second{{input[0].begin() + 512, input[0].end()},
                     {input[1].begin() + 512, input[1].end()}};
  auto unchanged = Instance();
  ASSERT_TRUE(unchanged);
  const Audio steadyFirst = unchanged->Render(first, {512});
  // Continues from the state the first half left behind; a fresh instance given the second half
  // alone would differ from the start and hide the effect of the change.
  const Audio steady = unchanged->Render(second, {512});

  auto changed = Instance();
  ASSERT_TRUE(changed);
  // Shows that the two instances agree up to the change, so a difference found later comes from
  // the drive alone.
  ExpectSameAudio(changed->Render(first, {512}), steadyFirst, "before the change");
  changed->Set("drive", 9.0f);
  const Audio louder = changed->Render(second, {512});
  // The drive sits in front of the chain, so its change reaches the output after the latency.
  int firstDifference = -1;
  // Stays at -1 if the left channel never differs, which the check for 0 or more then reports.
  for (int s = 0; s < 512 && firstDifference < 0; ++s)
    if (louder[0][static_cast<std::size_t>(s)] != steady[0][static_cast<std::size_t>(s)])
      firstDifference = s;
  EXPECT_GE(firstDifference, 0);
  // A change held back until a later run, or until well into this one, would exceed this bound.
  EXPECT_LE(firstDifference, Korvel::kLatencySamples + 8);

  // Out-of-range values are clamped into the parameter's range, switches take whole steps, and
  // NaN changes nothing: each case renders as its equivalent does.
  const struct {
    const char* symbol;
    float port;
    // The in-range value that must sound the same: 40 is cut to the drive's maximum of 12, and 0.7
    // on a switch counts as 1. For NaN it is the 4.1 default, the value in force before.
    float equivalent;
  } cases[] = {{"drive", 40.0f, 12.0f},
               {"output", -1e9f, -12.0f},
               {"phase", 0.7f, 1.0f},
               {"mid_freq", std::numeric_limits<float>::quiet_NaN(), 4.1f}};
  for (const auto& c : cases) {
    // Both are new for each row, so the bad value is the first thing the plug-in reads from that
    // port.
    auto a = Instance();
    auto b = Instance();
    ASSERT_TRUE(a && b);
    a->Set(c.symbol, c.port);
    b->Set(c.symbol, c.equivalent);
    ExpectSameAudio(a->Render(first, {512}), b->Render(first, {512}), c.symbol);
  }
}

TEST_F(KorvelLV2, DisabledPassesTheInputThroughDelayedByTheLatency) {
  const Audio input = Noise(2, 2048);
  auto instance = Instance();
  ASSERT_TRUE(instance);
  instance->Set("drive", 6.0f);
  // Set before the first run, so the plug-in starts out bypassed and there is no fade to wait for.
  // The drive of 6 makes any processing that leaks through visible.
  instance->Set("enabled", 0.0f);
  const Audio bypassed = instance->Render(input, {256});
  // Read after the render, because the port holds the plug-in's figure only once run() has written
  // it.
  const int latency = static_cast<int>(instance->Get("latency"));
  ASSERT_EQ(latency, Korvel::kLatencySamples);
  for (std::size_t c = 0; c < 2; ++c)
    for (int s = 0; s < 2048; ++s)
      ASSERT_EQ(bypassed[c][static_cast<std::size_t>(s)],
                s < latency ? 0.0f : input[c][static_cast<std::size_t>(s - latency)])
          << c << " " << s;
  instance->Set("enabled", 1.0f);
  const Audio processed = instance->Render(input, {256});
  EXPECT_NE(processed[0][1000], input[0][1000 - static_cast<std::size_t>(latency)]);
}

// The host's "enabled" switched every 0.25 s on a 1 kHz tone fades as "Bypass" does: no
// sample-to-sample step beyond 1.1 times the largest of the louder static render, and once faded
// the output is exactly the input delayed by the latency.
TEST_F(KorvelLV2, EnabledFadesAndPlaysTheExactDelayedInputOnceFaded) {
  for (const double rate : {44100.0, 192000.0}) {
    for (const char* uri : {kStereoUri, kMonoUri}) {
      for (const int block : {64, 512}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << uri << ", blocks of " << block);
        const BypassToggle toggle{rate};
        // Never bypassed, this instance gives the steady processed sound that the toggled one is
        // measured against.
        auto still = LilvTestInstance::Create(host, uri, rate);
        auto instance = LilvTestInstance::Create(host, uri, rate);
        ASSERT_TRUE(still && instance);
        const Audio input = toggle.Tone(still->Channels());
        still->Set("output", -6.0f);
        const Audio processed = still->Render(input, {block});
        // The other steady sound, and the exact signal the toggled output must reach once a fade
        // to bypass has ended.
        const Audio delayed = Delayed(input, Korvel::kLatencySamples);

        instance->Set("output", -6.0f);
        const Audio output = RenderInBlocks(
            input, block, [&](long long start, const float* const* in, float* const* out, int n) {
              // The port means the opposite of bypass, so a toggle that is on writes 0. It is read
              // once for each run: at 44.1 kHz a switch due at frame 11025 takes effect at 11264
              // in blocks of 512 and at 11072 in blocks of 64.
              instance->Set("enabled", toggle.OnAt(start) ? 0.0f : 1.0f);
              instance->Run(in, out, static_cast<std::uint32_t>(n));
            });
        // A louder tone has larger steps of its own, so the limit comes from the louder of the two
        // signals being faded between. The quieter one would make a smooth fade look like a click.
        const Audio& louder = Peak(processed) > Peak(delayed) ? processed : delayed;
        EXPECT_LE(LargestStep(output), 1.1 * LargestStep(louder));
        long long checked = 0;
        // Frames to leave out after a switch, while the fade still mixes the two signals.
        const int fade = static_cast<int>(std::lround(rate * Korvel::kBypassFadeSeconds));
        EXPECT_EQ(toggle.FirstInexactBypassedFrame(output, delayed, block, fade, checked), -1);
        // Guards against a check that passes by comparing nothing: at 44.1 kHz more than 26460
        // frames must have been found bypassed and past their fade.
        EXPECT_GT(checked, static_cast<long long>(rate * 0.6));
      }
    }
  }
}

TEST_F(KorvelLV2, RunAllocatesNothing) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  Audio input = Noise(2, 8192);
  Audio output(2, std::vector<float>(8192));
  const float* in[] = {input[0].data(), input[1].data()};
  float* out[] = {output[0].data(), output[1].data()};
  float* inPlace[] = {input[0].data(), input[1].data()};
  // One run before counting starts, so the count covers steady running and not what happens once
  // at the start. The port changes also come before the counter, as Set is the test's code, but
  // the first counted run has to take them in.
  instance->Run(in, out, 512);
  instance->Set("drive", 3.0f);
  instance->Set("mid_freq", 2.0f);
  {
    AllocationCounter counter;
    // From an empty run to the full 8192 frames of the buffers, so scratch memory that grows with
    // the block length would be counted.
    for (const std::uint32_t frames : {0u, 1u, 512u, 4096u, 8192u})
      instance->Run(in, out, frames);
    instance->Run(inPlace, inPlace, 512);
    EXPECT_EQ(counter.Count(), 0u);
  }
  // Outside both counted scopes for the same reason; the next run then starts the fade to bypass
  // under the counter.
  instance->Set("enabled", 0.0f);
  {
    AllocationCounter counter;
    instance->Run(in, out, 4096);
    EXPECT_EQ(counter.Count(), 0u);
  }
  // The counter sees the plug-in's own allocations, so the zeros above mean something.
  AllocationCounter counter;
  lilv_instance_free(
      lilv_plugin_instantiate(host.Plugin(kStereoUri), 48000.0, host.Features(HostFeatures::None)));
  EXPECT_GT(counter.Count(), 0u);
}

// A host automating every parameter: each block every control port has moved between a quarter
// and three quarters of its range, so every run() hands sixteen changes to the engine's setters.
// None of it may allocate or lock.
TEST_F(KorvelLV2, RunWithEveryControlMovingTakesNoLockAndAllocatesNothing) {
  for (const char* uri : {kStereoUri, kMonoUri}) {
    SCOPED_TRACE(uri);
    auto instance = Instance(uri);
    ASSERT_TRUE(instance);
    const LilvPlugin* plugin = instance->Plugin();
    // The ports are connected to floats of this test's own, so no lookup by symbol runs below.
    std::array<float, std::size(kSymbols)> ports{}, low{}, high{};
    for (std::size_t i = 0; i < std::size(kSymbols); ++i) {
      LilvNode* symbol = lilv_new_string(host.World(), kSymbols[i]);
      const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
      lilv_node_free(symbol);
      ASSERT_NE(port, nullptr) << kSymbols[i];
      LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
      lilv_port_get_range(plugin, port, &def, &min, &max);
      const float lo = lilv_node_as_float(min), hi = lilv_node_as_float(max);
      for (LilvNode* node : {def, min, max})
        lilv_node_free(node);
      // On a switch from 0 to 1 these are 0.25 and 0.75, which round to off and on, so the
      // switches flip as well, bypass among them.
      low[i] = lo + 0.25f * (hi - lo);
      high[i] = lo + 0.75f * (hi - lo);
      lilv_instance_connect_port(instance->Raw(), lilv_port_get_index(plugin, port), &ports[i]);
    }
    // Index of the last channel: 0 in mono, where both pointers below then name the same buffer,
    // and 1 in stereo.
    const auto last = static_cast<std::size_t>(instance->Channels() - 1);
    Audio input = Noise(instance->Channels(), 256);
    Audio output(last + 1, std::vector<float>(256));
    const float* in[] = {input[0].data(), input[last].data()};
    float* out[] = {output[0].data(), output[last].data()};
    ports = low;
    // Settles the plug-in on the low values before counting. The first counted block is even and
    // takes the high ones, so it already changes every control.
    instance->Run(in, out, 256);
    AllocationCounter counter;
    for (int block = 0; block < 64; ++block) {
      ports = block % 2 == 0 ? high : low;
      instance->Run(in, out, 256);
    }
    EXPECT_EQ(counter.Count(), 0u);
    // Waiting for a lock can stall the audio thread even when nothing is allocated, so locks are
    // counted separately.
    EXPECT_EQ(counter.Locks(), 0u);
  }
}

TEST_F(KorvelLV2, RefusesARateItsFiltersCannotRunAtWithAMessage) {
  const LilvPlugin* plugin = host.Plugin(kStereoUri);
  ASSERT_NE(plugin, nullptr);
  // Just below the limit: 11 Hz is refused here and 12 Hz is accepted at the end of the test,
  // which pins the boundary from both sides.
  EXPECT_EQ(lilv_plugin_instantiate(plugin, 11.0, host.Features(HostFeatures::Full)), nullptr);
  // Asserted, as the checks that follow read the first message. Exactly one also means the refusal
  // is not logged twice.
  ASSERT_EQ(host.LogMessages().size(), 1u);
  // rfind with position 0 can match only at the start, so this asks whether the recorded message
  // begins with the error type's URI.
  EXPECT_EQ(host.LogMessages()[0].rfind(LV2_LOG__Error, 0), 0u) << host.LogMessages()[0];
  EXPECT_NE(host.LogMessages()[0].find("sample rate of 11 Hz"), std::string::npos);
  // Without a log the refusal still stands.
  EXPECT_EQ(lilv_plugin_instantiate(plugin, 0.0, host.Features(HostFeatures::None)), nullptr);
  LilvInstance* lowest = lilv_plugin_instantiate(plugin, 12.0, host.Features(HostFeatures::None));
  EXPECT_NE(lowest, nullptr);
  if (lowest) lilv_instance_free(lowest);
}

TEST_F(KorvelLV2, Lv2applyRendersAFileAsTheModuleDoes) {
  AudioData input;
  input.sampleRate = 48000;
  // Written as float samples, so the noise reaches lv2apply without being rounded to integers
  // first.
  input.channels = Noise(2, 4800);
  const std::string in = (home.Path() / "in.wav").string();
  const std::string out = (home.Path() / "out.wav").string();
  std::string error;
  ASSERT_TRUE(AudioFile::WriteFloatWav(in, input, error)) << error;
  // LV2_PATH points lilv at the built bundle instead of an installed one. The paths are in single
  // quotes so that spaces in them survive the shell.
  const std::string command = std::string("env ") + KORVEL_LV2APPLY_ENVIRONMENT + " LV2_PATH='" +
                              KORVEL_LV2_PATH + "' '" + KORVEL_LV2APPLY + "' -i '" + in + "' -o '" +
                              out + "' -c drive 6 urn:pellwick:korvel >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // system() returns a wait status and not the exit code, so a tool killed by a signal has to be
  // told apart before its code is read.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  AudioData output;
  ASSERT_TRUE(AudioFile::Read(out, output, error)) << error;
  // lv2apply runs one frame at a time.
  const Setting drive{"Drive", "6", "drive", 6.0f};
  ExpectSameAudio(output.channels, RenderThroughModule(input.channels, &drive, 1, 1), "lv2apply");
}

} // namespace
} // namespace korvel::test
