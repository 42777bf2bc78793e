// Korvel.clap in a host of the suite's own: the entry and factory, the ports and parameters the
// host reads, audio against the AAX-shaped module at any block length, sample size and rate,
// parameter events at their frames, the host's bypass, latency, flush and real-time safety.

#include "AllocationCounter.h"
#include "BypassToggle.h"
#include "ClapTestSupport.h"
#include "ModuleReference.h"
#include "equaliser/KorvelInfo.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace korvel::test {
namespace {

// One setting in both hosts' terms: the AAX host's parameter name and text, the CLAP id and
// plain value.
struct Setting {
  // The module side of a comparison reads this and text through SetFromText, while the CLAP side
  // reads index and value through AtStart.
  const char* name;
  const char* text;
  // The CLAP id is derived from this and not stored; the plug-in reports a parameter's id as its
  // index plus one, so index 0 has id 1.
  KorvelParameter index;
  double value;
};

// The text and the value of a row must mean the same setting, as "on" and 1.0 do for Phase. A row
// where they differ makes the two renders differ and looks like a fault in the plug-in.
constexpr Setting kAudibleSettings[] = {
    {"Drive", "6", kDrive, 6.0},
    {"Low Shelf Gain", "6", kLowShelfGain, 6.0},
    {"Mid Freq", "1.2", kMidFreq, 1.2},
    {"Mid Gain", "-4", kMidGain, -4.0},
    {"High Shelf Gain", "3", kHighShelfGain, 3.0},
    {"High Pass Freq", "80", kHighPassFreq, 80.0},
    {"Output", "-3", kOutput, -3.0},
    {"Soft Tran", "0.6", kSoftTran, 0.6},
    {"Phase", "on", kPhase, 1.0},
};

// Puts the settings into one event list with each at frame 0, in the order given, so they apply
// before the first sample is processed. A count of 0 gives an empty list.
std::vector<ParamEvent> AtStart(const Setting* settings, std::size_t count) {
  std::vector<ParamEvent> events;
  for (std::size_t i = 0; i < count; ++i)
    events.push_back({0, IdOf(settings[i].index), settings[i].value});
  return events;
}

const std::vector<ParamEvent> kAudible = AtStart(kAudibleSettings, std::size(kAudibleSettings));

// Fixture of the audio and parameter tests. It adds a reference render to the base class, so a
// test can compare a CLAP plug-in with the other module given the same input and settings.
class KorvelClap : public ClapTest {
protected:
  // The same settings through the AAX-shaped module at `rate`, in blocks of `block` frames.
  static Audio RenderThroughModule(const Audio& input, double rate, int block,
                                   const Setting* settings = kAudibleSettings,
                                   std::size_t count = std::size(kAudibleSettings)) {
    // Failures here use EXPECT and an empty return, because the fatal ASSERT macros need a
    // function returning void. A caller then compares against empty audio or indexes into it, so
    // the message logged here is the one to read first.
    std::string error;
    // Declared before the instance, so it is destroyed after it: the instance is made from this
    // module and must not outlive it.
    auto aax = LoadKorvelModule(error);
    EXPECT_TRUE(aax) << error;
    if (!aax) return {};
    // The channel count comes from the input, so a one-channel input gives the mono reference and
    // a two-channel input the stereo one.
    auto instance = PluginInstance::Create(*aax, static_cast<int>(input.size()), rate, error);
    EXPECT_TRUE(instance) << error;
    if (!instance) return {};
    // All settings are made before the first block, which matches the frame 0 events that AtStart
    // builds for the CLAP side.
    for (std::size_t i = 0; i < count; ++i)
      SetFromText(*instance, settings[i].name, settings[i].text);
    return RenderInBlocks(*instance, input, block);
  }
};

TEST_F(KorvelClap, TheEntryAndFactoryDescribeBothPlugins) {
  EXPECT_EQ(module->Entry().clap_version.major, 1u);
  EXPECT_EQ(module->Entry().get_factory("clap.no-such-factory"), nullptr);
  const clap_plugin_factory* factory = module->Factory();
  ASSERT_EQ(factory->get_plugin_count(factory), 2u);
  // With two plug-ins the valid indices are 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 2), nullptr);
  const struct {
    const char* id;
    const char* name;
    const char* layout;
  } expected[] = {{kStereoId, "Korvel", "stereo"}, {kMonoId, "Korvel Mono", "mono"}};
  // The index is checked along with the content: stereo has to be listed first and mono second.
  for (std::uint32_t i = 0; i < 2; ++i) {
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
    ASSERT_NE(d, nullptr);
    SCOPED_TRACE(d->id);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    EXPECT_STREQ(d->id, expected[i].id);
    EXPECT_STREQ(d->name, expected[i].name);
    EXPECT_STREQ(d->vendor, "Pellwick");
    EXPECT_STREQ(d->version, KorvelInfo().versionText);
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f; ++f)
      features.emplace_back(*f);
    EXPECT_EQ(features,
              (std::vector<std::string>{"audio-effect", "equalizer", expected[i].layout}));

    // A rate of 0 leaves the plug-in created but not activated, so the extensions below have to be
    // available before activation.
    auto plugin = Plugin(expected[i].id, 0.0);
    ASSERT_TRUE(plugin);
    // The pointers are compared, not the texts: the instance must hand out the very descriptor
    // that the factory lists.
    EXPECT_EQ(plugin->Raw()->desc, d);
    for (const char* extension :
         {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_GUI,
          CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT})
      EXPECT_NE(plugin->Raw()->get_extension(plugin->Raw(), extension), nullptr) << extension;
    EXPECT_EQ(plugin->Raw()->get_extension(plugin->Raw(), "clap.note-ports"), nullptr);
  }
  EXPECT_EQ(factory->create_plugin(factory, host.Host(), "com.pellwick.other"), nullptr);
}

TEST_F(KorvelClap, PortsAndParametersComeFromTheRecords) {
  for (const char* id : {kStereoId, kMonoId}) {
    SCOPED_TRACE(id);
    auto plugin = Plugin(id);
    ASSERT_TRUE(plugin);
    const auto* ports = plugin->Extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    const std::uint32_t channels = std::strcmp(id, kStereoId) == 0 ? 2 : 1;
    for (const bool isInput : {true, false}) {
      ASSERT_EQ(ports->count(plugin->Raw(), isInput), 1u);
      clap_audio_port_info info{};
      ASSERT_TRUE(ports->get(plugin->Raw(), 0, isInput, &info));
      EXPECT_FALSE(ports->get(plugin->Raw(), 1, isInput, &info));
      // Reads port 0 again because the refused call for port 1 was given the same struct, and the
      // checks below must not depend on what that call left in it.
      ASSERT_TRUE(ports->get(plugin->Raw(), 0, isInput, &info));
      EXPECT_EQ(info.channel_count, channels);
      EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS);
      EXPECT_STREQ(info.port_type, channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO);
      // CLAP lets an input and an output port share an id, so a port can name its own id as its
      // partner. This tells the host that one buffer may serve both sides.
      EXPECT_EQ(info.in_place_pair, info.id);
    }
    // The bypass tests rely on these 3 frames: they compare output frame s with input frame s - 3.
    EXPECT_EQ(plugin->Extension<clap_plugin_latency>(CLAP_EXT_LATENCY)->get(plugin->Raw()), 3u);

    const auto* params = plugin->Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    // The host's bypass is one of the 17 and comes last, at index 16, after the parameters taken
    // from the records.
    ASSERT_EQ(params->count(plugin->Raw()), 17u);
    for (const ParameterRecord& record : KorvelInfo().parameters) {
      SCOPED_TRACE(record.name);
      clap_param_info info{};
      ASSERT_TRUE(params->get_info(plugin->Raw(), static_cast<std::uint32_t>(record.index), &info));
      // Ids start at 1 while indices start at 0, so id 0 belongs to no parameter; the get_value
      // calls at the end check that.
      EXPECT_EQ(info.id, static_cast<clap_id>(record.index + 1));
      EXPECT_STREQ(info.name, record.name);
      EXPECT_STREQ(info.module, record.group);
      EXPECT_EQ(info.min_value, record.minValue);
      EXPECT_EQ(info.max_value, record.maxValue);
      EXPECT_EQ(info.default_value, record.defaultValue);
      const std::uint32_t stepped =
          record.kind == ParameterKind::Bool ? std::uint32_t{CLAP_PARAM_IS_STEPPED} : 0u;
      EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | stepped);
      EXPECT_EQ(plugin->Value(info.id), record.defaultValue);
    }
    clap_param_info bypass{};
    ASSERT_TRUE(params->get_info(plugin->Raw(), 16, &bypass));
    EXPECT_EQ(bypass.id, kHostBypassId);
    EXPECT_EQ(bypass.flags,
              CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE);
    EXPECT_EQ(bypass.default_value, 0.0);
    // Index 17 is one past the last parameter. The get_value calls below take ids, not indices,
    // and try one below the first id and one past the last.
    EXPECT_FALSE(params->get_info(plugin->Raw(), 17, &bypass));
    double value = 0.0;
    EXPECT_FALSE(params->get_value(plugin->Raw(), 0, &value));
    EXPECT_FALSE(params->get_value(plugin->Raw(), 18, &value));
  }
}

TEST_F(KorvelClap, ValuesReadAsTheEditorShowsThemAndTextReadsAsItsEntryBoxDoes) {
  auto plugin = Plugin();
  ASSERT_TRUE(plugin);
  const auto* params = plugin->Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  const struct {
    clap_id id;
    double value;
    const char* text;
  } shown[] = {{IdOf(kMidFreq), 0.5, "500Hz"},   {IdOf(kMidFreq), 4.1, "4.1kHz"},
               {IdOf(kMidGain), -3.5, "-3.5dB"}, {IdOf(kPhase), 1.0, "on"},
               {IdOf(kPhase), 0.0, "off"},       {kHostBypassId, 1.0, "on"}};
  // The plug-in is never set to these values: the text must come from the value passed in, not
  // from the parameter's current one.
  for (const auto& c : shown) {
    char text[64] = {};
    ASSERT_TRUE(params->value_to_text(plugin->Raw(), c.id, c.value, text, sizeof text)) << c.text;
    EXPECT_STREQ(text, c.text);
  }
  // Four bytes hold three characters and the terminator, so "4.1kHz" is cut to "4.1". The call
  // must still succeed and end the string inside the buffer.
  char tiny[4] = {};
  ASSERT_TRUE(params->value_to_text(plugin->Raw(), IdOf(kMidFreq), 4.1, tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "4.1");
  EXPECT_FALSE(params->value_to_text(plugin->Raw(), 99, 0.0, tiny, sizeof tiny));

  // Mid Freq shows 4.1 kHz, so a bare number is in kHz; below 1 kHz the display is in Hz, and a
  // number typed then is in Hz.
  const struct {
    clap_id id;
    const char* text;
    bool accepted;
    double value;
  } typed[] = {{IdOf(kMidFreq), "2.5", true, 2.5},
               {IdOf(kMidFreq), "700 Hz", true, 0.7},
               {IdOf(kMidFreq), "650", true, 0.65},
               {IdOf(kMidFreq), "3k", true, 3.0},
               {IdOf(kMidGain), "-6 dB", true, -6.0},
               {IdOf(kMidGain), "40", true, 12.0},
               {IdOf(kPhase), "on", true, 1.0},
               {IdOf(kPhase), "maybe", false, 0.0},
               {IdOf(kDrive), "loud", false, 0.0},
               {kHostBypassId, "off", true, 0.0},
               {99, "1", false, 0.0}};
  // Text out of range is accepted and clamped, as 40 dB becomes 12, while text that is no value is
  // refused. With 4.1 kHz showing, "2.5" is taken as kHz, yet "650" has to give 0.65, so the size
  // of a bare number matters too.
  for (const auto& c : typed) {
    double value = -1.0;
    EXPECT_EQ(params->text_to_value(plugin->Raw(), c.id, c.text, &value), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // Moves the display to "500Hz", so the bare "700" below is read in Hz and gives 0.7 in the
  // parameter's own kHz.
  plugin->Flush({{0, IdOf(kMidFreq), 0.5}});
  double value = 0.0;
  ASSERT_TRUE(params->text_to_value(plugin->Raw(), IdOf(kMidFreq), "700", &value));
  EXPECT_DOUBLE_EQ(value, 0.7);
}

TEST_F(KorvelClap, RendersSampleForSampleAsTheAaxModuleAtEveryRate) {
  for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
    for (const char* id : {kStereoId, kMonoId}) {
      SCOPED_TRACE(std::string(id) + " at " + std::to_string(rate));
      auto plugin = Plugin(id, rate, 512);
      ASSERT_TRUE(plugin);
      const Audio input = Noise(plugin->Channels(), 6000);
      const Audio expected = RenderThroughModule(input, rate, 512);
      ExpectSameAudio(plugin->Render(input, {512}, {.events = kAudible}), expected, "CLAP");
      // The settings are audible, so equal output means equal processing.
      EXPECT_NE(expected[0][1000], input[0][1000 - 3]);
    }
  }
}

TEST_F(KorvelClap, AnyBlockLengthSampleSizeAndInPlaceBuffersRenderAsTheModule) {
  const Audio input = Noise(2, 9000);
  // One reference in blocks of 512 serves all the cases, so a case passes when its block lengths,
  // buffer sharing and sample size leave no trace in the output.
  const Audio expected = RenderThroughModule(input, 48000.0, 512);
  // The block list is a pattern that repeats until the input is used up: the first varying list
  // adds up to 6315 frames, short of the 9000 rendered, and then starts again. Its zeros are calls
  // without any frames.
  const struct {
    const char* what;
    std::vector<int> blocks;
    bool inPlace;
    bool wide;
  } cases[] = {
      {"1", {1}, false, false},
      {"7", {7}, false, false},
      {"512", {512}, false, false},
      {"4096", {4096}, false, false},
      {"varying with empty calls", {0, 1, 13, 700, 0, 3, 4096, 2, 1500}, false, false},
      {"64-bit", {512}, false, true},
      {"64-bit varying", {5, 4096, 333}, false, true},
      {"in place", {512}, true, false},
      {"in place varying", {5, 1024, 333}, true, false},
      {"64-bit in place", {700}, true, true},
  };
  for (const auto& c : cases) {
    // A new plug-in for each case, because one that had already rendered would start with the
    // previous case's processing history and could not match the reference.
    auto plugin = Plugin();
    ASSERT_TRUE(plugin) << c.what;
    // The fields are filled by position, in-place first and 64-bit second. Both are bools, so
    // swapping them would compile and quietly test the wrong case.
    ClapTestPlugin::RenderOptions options{c.inPlace, c.wide, kAudible};
    ExpectSameAudio(plugin->Render(input, c.blocks, options), expected, c.what);
  }
}

TEST_F(KorvelClap, BlocksLongerThanTheHostsMaximumAreStillProcessedWhole) {
  const Audio input = Noise(2, 9000);
  // Activated for at most 64 frames, then given all 9000 in a single call, about 140 times that
  // limit.
  auto plugin = Plugin(kStereoId, 48000.0, 64);
  ASSERT_TRUE(plugin);
  ExpectSameAudio(plugin->Render(input, {9000}, {.events = kAudible}),
                  RenderThroughModule(input, 48000.0, 512), "past the maximum");
}

TEST_F(KorvelClap, EventsInsideABlockSoundAsARenderSplitAtTheirFrames) {
  const Audio input = Noise(2, 4096);
  // Event frames count from the start of the whole render, not of a block, so one list serves both
  // renders. Two changes share frame 100, to cover events that fall together.
  const std::vector<ParamEvent> changes = {{0, IdOf(kDrive), 3.0},      {100, IdOf(kDrive), 9.0},
                                           {100, IdOf(kMidGain), -6.0}, {701, IdOf(kPhase), 1.0},
                                           {2047, IdOf(kOutput), -8.0}, {3000, kHostBypassId, 1.0},
                                           {3500, kHostBypassId, 0.0}};
  auto whole = Plugin();
  auto split = Plugin();
  ASSERT_TRUE(whole && split);
  const Audio inside = whole->Render(input, {4096}, {.events = changes});
  // The pieces end at frames 100, 701, 2047, 3000, 3500 and 4096, so each change after the first
  // falls on the first frame of a block. Moving an event means changing these lengths too.
  const Audio pieces = split->Render(input, {100, 601, 1346, 953, 500, 596}, {.events = changes});
  ExpectSameAudio(inside, pieces, "events inside one block");
  // The changes were heard: a render without them differs from the first change on.
  auto unchanged = Plugin();
  ASSERT_TRUE(unchanged);
  // Keeps just the Drive change at frame 0. The renders must therefore agree at frame 50, which
  // also shows that nothing is applied early, and differ at frame 300, after the two changes at
  // frame 100.
  const Audio plain = unchanged->Render(input, {4096}, {.events = {changes[0]}});
  EXPECT_EQ(plain[0][50], inside[0][50]);
  EXPECT_NE(plain[0][300], inside[0][300]);
}

TEST_F(KorvelClap, TheHostsBypassPassesTheInputDelayedByTheLatency) {
  const Audio input = Noise(2, 2048);
  auto plugin = Plugin();
  ASSERT_TRUE(plugin);
  // Drive is raised as well, so that an exact copy of the input can't come from settings that
  // happen to do nothing. Bypass set at frame 0 has to hold from the first sample, with no fade
  // into it.
  const Audio bypassed =
      plugin->Render(input, {256}, {.events = {{0, IdOf(kDrive), 6.0}, {0, kHostBypassId, 1.0}}});
  EXPECT_EQ(plugin->Value(kHostBypassId), 1.0);
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t s = 0; s < 2048; ++s)
      ASSERT_EQ(bypassed[c][s], s < 3 ? 0.0f : input[c][s - 3]) << c << " " << s;
  // The same plug-in goes on from its bypassed state. Frame 1000 is far enough past the switch to
  // hear processed sound again.
  const Audio processed = plugin->Render(input, {256}, {.events = {{0, kHostBypassId, 0.0}}});
  EXPECT_NE(processed[0][1000], input[0][1000 - 3]);
}

// The host's bypass switched every 0.25 s on a 1 kHz tone fades as "Bypass" does, at either
// sample size: no sample-to-sample step beyond 1.1 times the largest of the louder static render,
// and once faded (5 ms) the output is exactly the input delayed by the latency.
TEST_F(KorvelClap, TheHostsBypassFadesAndPlaysTheExactDelayedInputOnceFaded) {
  // Used as the render's block length and as the step at which switches are placed, so a switch
  // falls on the first frame of a block. The exactness check is given the same number.
  constexpr int kBlock = 512;
  for (const double rate : {44100.0, 96000.0}) {
    for (const char* id : {kStereoId, kMonoId}) {
      for (const bool wide : {false, true}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << id << ", 64-bit " << wide);
        const BypassToggle toggle{rate};
        // This one is never bypassed and gives the steady processed sound, while the other is
        // switched on and off over the same tone.
        auto still = Plugin(id, rate);
        auto plugin = Plugin(id, rate);
        ASSERT_TRUE(still && plugin);
        const Audio input = toggle.Tone(plugin->Channels());
        // Lowers the processed sound by 6 dB, so the two sides of the bypass differ in level and
        // an abrupt switch would show up as a step.
        const ParamEvent quieter{0, IdOf(kOutput), -6.0};
        const Audio processed = still->Render(input, {kBlock}, {.wide = wide, .events = {quieter}});
        const Audio delayed = Delayed(input, 3);

        std::vector<ParamEvent> switches{quieter};
        bool on = false;
        // Looks at the wanted state at each block start and adds an event only where it differs
        // from the last one sent, so the events alternate between on and off.
        for (std::size_t start = 0; start < input[0].size(); start += kBlock)
          if (toggle.OnAt(static_cast<long long>(start)) != on) {
            on = !on;
            switches.push_back({static_cast<std::uint32_t>(start), kHostBypassId, on ? 1.0 : 0.0});
          }
        // The first entry is the Output change, so six entries mean at least five bypass switches.
        ASSERT_GE(switches.size(), 6u);
        const Audio output = plugin->Render(input, {kBlock}, {.wide = wide, .events = switches});
        // The tone itself moves from sample to sample, and more so when louder. The louder steady
        // sound therefore sets the limit, with 10% left over for the fade.
        const Audio& louder = Peak(processed) > Peak(delayed) ? processed : delayed;
        EXPECT_LE(LargestStep(output), 1.1 * LargestStep(louder));
        long long checked = 0;
        // 5 ms in frames: 480 at 96 kHz, and 221 at 44.1 kHz, where 220.5 is rounded up.
        const int fade = static_cast<int>(std::lround(rate * 0.005));
        EXPECT_EQ(toggle.FirstInexactBypassedFrame(output, delayed, kBlock, fade, checked), -1);
        // Guards against a check that passes because it compared almost nothing: at 96 kHz more
        // than 57600 frames must have been looked at.
        EXPECT_GT(checked, static_cast<long long>(rate * 0.6));
      }
    }
  }
}

// 64-bit buffers carry full precision both ways: detail below a float's resolution comes back
// exactly while bypassed, and the processed output holds more than float precision, while its
// narrowing is the 32-bit render (the processing is the same double precision either way).
TEST_F(KorvelClap, SixtyFourBitBuffersKeepFullPrecision) {
  const Audio input = Noise(2, 4096);
  // Noise samples are floats, so adding between 0 and 6e-12, in a cycle of seven samples, makes
  // doubles whose detail would be lost if the plug-in passed them through a float.
  WideAudio fine(2);
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t s = 0; s < input[c].size(); ++s)
      fine[c].push_back(double(input[c][s]) + 1e-12 * double(s % 7));
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace);
    auto bypassed = Plugin();
    ASSERT_TRUE(bypassed);
    // Bypass must return the doubles bit for bit after the 3 frames of delay, whether or not the
    // output is written over the input.
    const WideAudio delayed = bypassed->RenderWide(
        fine, {512}, {.inPlace = inPlace, .events = {{0, kHostBypassId, 1.0}}});
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t s = 0; s < 4096; ++s)
        ASSERT_EQ(delayed[c][s], s < 3 ? 0.0 : fine[c][s - 3]) << c << " " << s;

    auto wide = Plugin();
    auto narrow = Plugin();
    ASSERT_TRUE(wide && narrow);
    // Holds the same float values without added detail, so both plug-ins get identical input and
    // any extra precision in the output comes from the processing.
    WideAudio widened(2);
    for (std::size_t c = 0; c < 2; ++c)
      widened[c].assign(input[c].begin(), input[c].end());
    const WideAudio output =
        wide->RenderWide(widened, {512}, {.inPlace = inPlace, .events = kAudible});
    const Audio expected = narrow->Render(input, {512}, {.inPlace = inPlace, .events = kAudible});
    std::size_t beyondFloat = 0;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t s = 0; s < 4096; ++s) {
        // Rounding the 64-bit output to float must give the 32-bit output exactly, with no
        // tolerance.
        ASSERT_EQ(static_cast<float>(output[c][s]), expected[c][s]) << c << " " << s;
        if (double(static_cast<float>(output[c][s])) != output[c][s]) ++beyondFloat;
      }
    // Two channels of 4096 frames give 8192 samples, so nearly half must hold a value that no
    // float can. An output computed in float and then widened would count 0.
    EXPECT_GT(beyondFloat, 4000u);
  }
}

TEST_F(KorvelClap, ActivationChecksTheRateAndProcessingNeedsIt) {
  auto plugin = Plugin(kStereoId, 0.0);
  ASSERT_TRUE(plugin);
  float sample = 0.5f;
  // Both channels point at one sample, and the same array is passed as input and output, which is
  // enough for a call of a single frame.
  float* channels[] = {&sample, &sample};
  EXPECT_EQ(plugin->Process(channels, channels, 1, {}), CLAP_PROCESS_ERROR);
  // The lowest accepted rate lies above 11 and no higher than 12: this call must fail and the one
  // with 12 below must succeed.
  EXPECT_FALSE(plugin->Activate(11.0));
  EXPECT_FALSE(plugin->Activate(48000.0, 1, 0));
  EXPECT_TRUE(plugin->Activate(12.0));
  EXPECT_TRUE(plugin->Activate(48000.0));
  EXPECT_EQ(plugin->Process(channels, channels, 1, {}), CLAP_PROCESS_CONTINUE);
  plugin->Deactivate();
  // Deactivating takes the plug-in back to refusing audio, just as before its first activation.
  EXPECT_EQ(plugin->Process(channels, channels, 1, {}), CLAP_PROCESS_ERROR);
}

TEST_F(KorvelClap, FlushWithoutProcessingAppliesValuesClampedStepped) {
  auto plugin = Plugin(kStereoId, 0.0);
  ASSERT_TRUE(plugin);
  // Output is clamped from -40 to its minimum of -12, Phase is rounded from 0.7 to 1, the NaN
  // leaves Mid Freq at 4.1 and the unknown id 99 is passed over. The result is empty because
  // values set by the host are not reported back to it.
  EXPECT_TRUE(plugin
                  ->Flush({{0, IdOf(kDrive), 6.0},
                           {0, IdOf(kOutput), -40.0},
                           {0, IdOf(kPhase), 0.7},
                           {0, IdOf(kMidFreq), std::numeric_limits<double>::quiet_NaN()},
                           {0, 99, 1.0}})
                  .empty());
  EXPECT_EQ(plugin->Value(IdOf(kDrive)), 6.0);
  EXPECT_EQ(plugin->Value(IdOf(kOutput)), -12.0);
  EXPECT_EQ(plugin->Value(IdOf(kPhase)), 1.0);
  EXPECT_EQ(plugin->Value(IdOf(kMidFreq)), 4.1);
  // The first block after activation already sounds with them.
  ASSERT_TRUE(plugin->Activate(48000.0));
  const Audio input = Noise(2, 2048);
  // The reference gets the already clamped and rounded values as events at frame 0, so equal audio
  // shows that the flushed values took effect in the processing and not just in what the host
  // reads.
  auto reference = Plugin();
  ASSERT_TRUE(reference);
  ExpectSameAudio(
      plugin->Render(input, {512}),
      reference->Render(
          input, {512},
          {.events = {{0, IdOf(kDrive), 6.0}, {0, IdOf(kOutput), -12.0}, {0, IdOf(kPhase), 1.0}}}),
      "flushed before activation");
}

TEST_F(KorvelClap, ProcessAllocatesNothingAndTakesNoLockWithEveryParameterMoving) {
  for (const char* id : {kStereoId, kMonoId}) {
    SCOPED_TRACE(id);
    auto plugin = Plugin(id, 48000.0, 8192);
    ASSERT_TRUE(plugin);
    const int channels = plugin->Channels();
    Audio input = Noise(channels, 8192);
    Audio output(static_cast<std::size_t>(channels), std::vector<float>(8192));
    // These lists, and the buffers they point into, are filled before counting starts, because
    // growing a vector allocates and would be counted against the plug-in.
    std::vector<const float*> in;
    std::vector<float*> out, inPlace;
    for (int c = 0; c < channels; ++c) {
      in.push_back(input[static_cast<std::size_t>(c)].data());
      out.push_back(output[static_cast<std::size_t>(c)].data());
      inPlace.push_back(input[static_cast<std::size_t>(c)].data());
    }
    // A quarter and three quarters of every range, alternating block by block, at spread frames;
    // the event lists are built before counting.
    std::vector<ParamEvent> low, high;
    for (const ParameterRecord& r : KorvelInfo().parameters) {
      // Spreads the changes 20 frames apart by index, so the parameter with index 3 moves at frame
      // 60.
      const auto frame = static_cast<std::uint32_t>(r.index * 20);
      low.push_back({frame, static_cast<clap_id>(r.index + 1),
                     r.minValue + 0.25 * (r.maxValue - r.minValue)});
      high.push_back({frame, static_cast<clap_id>(r.index + 1),
                      r.minValue + 0.75 * (r.maxValue - r.minValue)});
    }
    InputEvents lowEvents(low), highEvents(high), none({}), bypassOn({{7, kHostBypassId, 1.0}});
    OutputEvents toHost;
    // Calls the plug-in's process directly, with the buffer and process structs on the stack, so
    // the helper adds no allocation of its own to the count.
    const auto run = [&](const InputEvents& events, float* const* target, std::uint32_t frames) {
      clap_audio_buffer inBuffer{const_cast<float**>(in.data()), nullptr,
                                 static_cast<std::uint32_t>(channels), 0, 0};
      clap_audio_buffer outBuffer{const_cast<float**>(target), nullptr,
                                  static_cast<std::uint32_t>(channels), 0, 0};
      // The -1 says that the host has no steady time to give, and the null after the frame count
      // that it has no transport.
      const clap_process process{-1, frames, nullptr,       &inBuffer,    &outBuffer,
                                 1,  1,      events.List(), toHost.List()};
      return plugin->Raw()->process(plugin->Raw(), &process);
    };
    // 64-bit buffers, in place.
    WideAudio wide(static_cast<std::size_t>(channels), std::vector<double>(8192, 0.1));
    std::vector<double*> widePointers;
    for (auto& channel : wide)
      widePointers.push_back(channel.data());
    // The 32-bit pointer is null and the 64-bit one set, which marks the buffer as double. The
    // same struct serves as input and output, so the plug-in writes over what it reads.
    const auto runWide = [&](const InputEvents& events, std::uint32_t frames) {
      clap_audio_buffer buffer{nullptr, widePointers.data(), static_cast<std::uint32_t>(channels),
                               0, 0};
      const clap_process process{-1, frames, nullptr,       &buffer,      &buffer,
                                 1,  1,      events.List(), toHost.List()};
      return plugin->Raw()->process(plugin->Raw(), &process);
    };
    // One uncounted block sets the low values first, so the first counted block, with the high
    // ones, really moves the parameters.
    run(lowEvents, out.data(), 512);
    AllocationCounter counter;
    for (int block = 0; block < 64; ++block)
      run(block % 2 == 0 ? highEvents : lowEvents, out.data(), 512);
    // Covers an empty call, a single frame and the full 8192 frames the plug-in was activated for,
    // with no events.
    for (const std::uint32_t frames : {0u, 1u, 4096u, 8192u})
      run(none, out.data(), frames);
    run(lowEvents, inPlace.data(), 512);
    // Bypass comes on at frame 7 of this long block, so the switch into bypass is counted as well.
    // The 64-bit calls after it run with bypass still on.
    run(bypassOn, out.data(), 4096);
    runWide(highEvents, 512);
    runWide(none, 8192);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(counter.Locks(), 0u);
  }
  // The counter sees the plug-in's own allocations, so the zeros above mean something.
  AllocationCounter counter;
  // Creates a plug-in and drops it at once; making it is enough to be counted.
  Plugin();
  EXPECT_GT(counter.Count(), 0u);
}

} // namespace
} // namespace korvel::test
