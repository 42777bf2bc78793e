// Korvel.vst3 as a VST3 host sees it: the factory and its classes, the parameters from the
// records with their texts, audio against the AAX-shaped module at every block length and
// sample size, changes at sample offsets, the host's bypass, latency and real-time safety.

#include "AllocationCounter.h"
#include "BypassToggle.h"
#include "IPlug/PluginDescription.h"
#include "ModuleReference.h"
#include "Vst3TestSupport.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/vst3/Vst3Strings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvel::test {
namespace {

using namespace vst3;

// Compares the VST3 module, loaded by the base fixture, with the AAX-shaped module that this
// fixture loads beside it. Setting texts are parsed once by the AAX-shaped module into normalized
// values, and the same numbers then go to both modules, so a difference in the audio comes from
// processing or from the VST3 layer. The other tests call the factory, controller and processor
// interfaces directly. Tests make their own instances, with sample size and largest block chosen
// beforehand in the options, because those belong to the processing set-up.
constexpr ParamID kBypassId = 1000;
// The plug-in's bypass crossfade.
constexpr double kBypassFadeSeconds = 0.005;

// One setting by the AAX host's parameter name and text; the VST3 id is the host id.
struct Setting {
  const char* name;
  const char* text;
  // RenderThroughModule turns this number back into text to find the same parameter in the
  // AAX-shaped module.
  ParamID id;
};

// Together these settings must change the sound: the sample-for-sample test first asserts that the
// rendered output differs from its delayed input.
constexpr Setting kAudibleSettings[] = {
    {"Drive", "6", 1},     {"Low Shelf Gain", "6", 3},  {"Mid Freq", "1.2", 4},
    {"Mid Gain", "-4", 5}, {"High Shelf Gain", "3", 7}, {"High Pass Freq", "80", 8},
    {"Output", "-3", 15},  {"Soft Tran", "0.6", 16},    {"Phase", "on", 9},
};

// Gives a std::string, so EXPECT_EQ against a literal compares characters and not pointers.
std::string Text16(const char16* text) {
  return ToUtf8(text);
}

// Instances made from aax are locals of the tests and helpers, so they are gone before the fixture
// releases the module.
class KorvelVst3 : public Vst3Test {
protected:
  void SetUp() override {
    Vst3Test::SetUp();
    std::string error;
    aax = LoadKorvelModule(error);
    ASSERT_TRUE(aax) << error;
  }

  // The rate is fixed at 48000 Hz, so a VST3 instance compared with this one has to run at that
  // rate too. A failure is recorded here and null returned; callers test for null before use.
  std::unique_ptr<PluginInstance> AaxInstance(int channels) {
    std::string error;
    auto instance = PluginInstance::Create(*aax, channels, 48000.0, error);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  // The normalized values the AAX host gives the settings' texts.
  std::vector<std::pair<ParamID, double>> Normalized(const Setting* settings, std::size_t count) {
    // A stereo instance does the parsing for mono renders as well; the normalized values are used
    // for both.
    auto instance = AaxInstance(2);
    std::vector<std::pair<ParamID, double>> values;
    for (std::size_t i = 0; i < count && instance; ++i) {
      const PluginInstance::Parameter* p = instance->FindParameter(settings[i].name);
      double normalized = 0.0;
      std::string error;
      // An unknown name stops at the null check, before ParseValue could dereference it. The
      // failure is recorded and the loop goes on, so one run reports each bad setting.
      EXPECT_TRUE(p && instance->ParseValue(*p, settings[i].text, normalized, error)) << error;
      values.emplace_back(settings[i].id, normalized);
    }
    return values;
  }

  // The same values through the AAX-shaped module, rendered in blocks of `block` frames.
  Audio RenderThroughModule(const Audio& input,
                            const std::vector<std::pair<ParamID, double>>& values, int block) {
    // The number of channels in the input chooses the mono or the stereo instance.
    auto instance = AaxInstance(static_cast<int>(input.size()));
    if (!instance) return {};
    // FindParameter takes the id as text here and the name in Normalized. Its result is
    // dereferenced unchecked, so the list may hold only ids this module knows, which leaves out
    // kBypassId.
    for (const auto& [id, normalized] : values)
      instance->SetNormalized(*instance->FindParameter(std::to_string(id)), normalized);
    return RenderInBlocks(*instance, input, block);
  }

  // Takes the same list as RenderThroughModule, so both modules receive identical doubles with no
  // text conversion between them.
  static void Apply(Vst3Instance& instance, const std::vector<std::pair<ParamID, double>>& values) {
    for (const auto& [id, normalized] : values)
      instance.SetNormalized(id, normalized);
  }

  std::unique_ptr<PluginModule> aax;
};

TEST_F(KorvelVst3, TheFactoryListsBothEffectsAndTheirControllers) {
  const PluginDescription& info = KorvelInfo();
  IPluginFactory* factory = module->Factory();
  PFactoryInfo factoryInfo{};
  ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Pellwick");
  EXPECT_EQ(factoryInfo.flags & PFactoryInfo::kUnicode, PFactoryInfo::kUnicode);
  IPluginFactory3* factory3 = module->Factory3();
  // Fatal, because the loop below calls through this pointer.
  ASSERT_NE(factory3, nullptr);
  ASSERT_EQ(factory->countClasses(), 4);

  // The rows stand in the factory's index order, processors before controllers and stereo before
  // mono.
  const struct {
    const std::array<std::uint8_t, 16>& cid;
    const char* name;
    const char* category;
    const char* subCategories;
  } classes[] = {
      {info.vst3.processorIds[0], "Korvel", kVstAudioEffectClass, "Fx|EQ"},
      {info.vst3.processorIds[1], "Korvel Mono", kVstAudioEffectClass, "Fx|EQ"},
      {info.vst3.controllerIds[0], "Korvel", kVstComponentControllerClass, ""},
      {info.vst3.controllerIds[1], "Korvel Mono", kVstComponentControllerClass, ""},
  };
  for (int i = 0; i < 4; ++i) {
    const auto& expected = classes[i];
    SCOPED_TRACE(i);
    PClassInfo2 info2{};
    ASSERT_EQ(factory3->getClassInfo2(i, &info2), kResultOk);
    // A class id is 16 raw bytes that may include zeros, so it is compared by length and not as a
    // string.
    EXPECT_EQ(std::memcmp(info2.cid, expected.cid.data(), 16), 0);
    EXPECT_STREQ(info2.name, expected.name);
    EXPECT_STREQ(info2.category, expected.category);
    EXPECT_STREQ(info2.subCategories, expected.subCategories);
    EXPECT_STREQ(info2.vendor, "Pellwick");
    EXPECT_STREQ(info2.version, info.versionText);
    EXPECT_EQ(info2.cardinality, kManyInstances);
    PClassInfoW infoW{};
    ASSERT_EQ(factory3->getClassInfoUnicode(i, &infoW), kResultOk);
    EXPECT_EQ(Text16(infoW.name), expected.name);
    EXPECT_EQ(Text16(infoW.vendor), "Pellwick");
    EXPECT_EQ(Text16(infoW.version), info.versionText);
    PClassInfo info1{};
    ASSERT_EQ(factory->getClassInfo(i, &info1), kResultOk);
    EXPECT_STREQ(info1.name, expected.name);
  }
  // Index 4 is one past the last of the four classes.
  PClassInfo beyond{};
  EXPECT_EQ(factory->getClassInfo(4, &beyond), kInvalidArgument);
  void* object = nullptr;
  const Uid unknown = Uid::FromWords(1, 2, 3, 4);
  EXPECT_EQ(factory->createInstance(unknown.Text(), IComponent::iid.Text(), &object), kNoInterface);
  EXPECT_EQ(object, nullptr);

  for (const int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    auto instance = Instance(channels);
    ASSERT_TRUE(instance);
    IComponent* component = instance->Component();
    for (const int32 direction : {kInput, kOutput}) {
      EXPECT_EQ(component->getBusCount(kAudio, direction), 1);
      EXPECT_EQ(component->getBusCount(kEvent, direction), 0);
      BusInfo bus{};
      ASSERT_EQ(component->getBusInfo(kAudio, direction, 0, bus), kResultOk);
      EXPECT_EQ(bus.channelCount, channels);
      EXPECT_EQ(bus.busType, kMain);
      SpeakerArrangement arrangement = 0;
      ASSERT_EQ(instance->Processor()->getBusArrangement(direction, 0, arrangement), kResultOk);
      EXPECT_EQ(arrangement, channels == 2 ? kSpeakerArrangementStereo : kSpeakerArrangementMono);
    }
    // The component itself must name the controller that belongs to its channel count: id 0 for
    // stereo, id 1 for mono.
    TUID controller{};
    ASSERT_EQ(component->getControllerClassId(controller), kResultOk);
    EXPECT_EQ(std::memcmp(controller, info.vst3.controllerIds[channels == 2 ? 0 : 1].data(), 16),
              0);
    // The delay of 3 samples that the audio tests below count on.
    EXPECT_EQ(instance->Processor()->getLatencySamples(), 3u);
    EXPECT_EQ(instance->Processor()->canProcessSampleSize(kSample64), kResultTrue);
  }
}

TEST_F(KorvelVst3, ParametersFollowTheRecordsWithTheHostsBypassLast) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  IEditController* controller = instance->Controller();
  const auto& records = KorvelInfo().parameters;
  // Fatal, because the loop indexes 16 records; the seventeenth parameter is the bypass, which has
  // no record.
  ASSERT_EQ(records.size(), 16u);
  ASSERT_EQ(controller->getParameterCount(), 17);
  for (int i = 0; i < 16; ++i) {
    const ParameterRecord& record = records[static_cast<std::size_t>(i)];
    SCOPED_TRACE(record.name);
    ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, static_cast<ParamID>(std::atoi(record.hostId)));
    EXPECT_EQ(Text16(info.title), record.name);
    // A read-out that switches between Hz and kHz carries its unit in the text.
    EXPECT_EQ(Text16(info.units), record.hertzDisplay ? "" : record.unit);
    // In VST3 a step count of 0 means continuous and 1 means a switch with two states.
    EXPECT_EQ(info.stepCount, record.kind == ParameterKind::Bool ? 1 : 0);
    EXPECT_NE(info.flags & ParameterInfo::kCanAutomate, 0);
    EXPECT_EQ(info.flags & ParameterInfo::kIsBypass, 0);
    const double range = record.maxValue - record.minValue;
    // Inverts plain = min + range * normalized ^ shape. With a minimum of 0, a maximum of 10, a
    // default of 2.5 and a shape of 2, it gives 0.25 ^ 0.5 = 0.5.
    const double expectedDefault =
        std::pow((record.defaultValue - record.minValue) / range, 1.0 / record.shape);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, expectedDefault);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(info.id), expectedDefault);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(info.id, expectedDefault),
                     record.defaultValue);
  }
  ParameterInfo bypass{};
  ASSERT_EQ(controller->getParameterInfo(16, bypass), kResultOk);
  // The id lies far from the record ids 1 to 16, so the two cannot collide.
  EXPECT_EQ(bypass.id, kBypassId);
  EXPECT_NE(bypass.flags & ParameterInfo::kIsBypass, 0);
  EXPECT_EQ(bypass.stepCount, 1);
  EXPECT_EQ(bypass.defaultNormalizedValue, 0.0);
  ParameterInfo beyond{};
  EXPECT_EQ(controller->getParameterInfo(17, beyond), kInvalidArgument);
}

TEST_F(KorvelVst3, ValueTextsAreThePluginsOwnAndTypedTextsReadBack) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  IEditController* controller = instance->Controller();
  const auto normalizedOf = [&](ParamID id, double plain) {
    return controller->plainParamToNormalized(id, plain);
  };
  // Texts of plain values, by parameter id.
  const struct {
    ParamID id;
    double plain;
    // Id 4 is held in kHz, so 0.7 reads "700 Hz" and carries its unit. The value 155 for id 2
    // stands alone, as its unit is reported through ParameterInfo.
    const char* text;
  } shown[] = {{4, 0.7, "700 Hz"}, {4, 4.1, "4.1 kHz"}, {2, 155.0, "155"},     {1, -3.5, "-3.5"},
               {9, 1.0, "on"},     {9, 0.0, "off"},     {kBypassId, 1.0, "on"}};
  for (const auto& s : shown)
    EXPECT_EQ(instance->Text(s.id, normalizedOf(s.id, s.plain)), s.text) << s.text;

  // Typed texts, read with the entry box's rules: a bare number in the unit shown now (Mid Freq
  // shows kHz at its default) unless only the other unit holds it, a named unit as named (in any
  // case, "k" for kHz), a value beyond the range clamped, switches by their texts.
  const struct {
    ParamID id;
    const char* typed;
    // The value expected in the parameter's own unit. "650" is too large for kHz and is read as
    // 650 Hz, or 0.65; "40" for id 1 is clamped to its maximum, 12.
    double plain;
  } typed[] = {{4, "2.5", 2.5}, {4, "700 Hz", 0.7}, {4, "1.2 kHz", 1.2}, {4, "650", 0.65},
               {4, "3k", 3.0},  {4, "800hz", 0.8},  {1, "-6", -6.0},     {1, "-6 dB", -6.0},
               {1, "40", 12.0}, {9, "On", 1.0},     {9, "Off", 0.0}};
  for (const auto& t : typed) {
    TChar text[128];
    CopyText16(t.typed, text, 128);
    // Starts outside 0 to 1, the range of a normalized value.
    ParamValue normalized = -1.0;
    ASSERT_EQ(controller->getParamValueByString(t.id, text, normalized), kResultOk) << t.typed;
    // The value goes from plain to normalized and back, so rounding may leave a tiny difference.
    EXPECT_NEAR(controller->normalizedParamToPlain(t.id, normalized), t.plain, 1e-12) << t.typed;
  }
  // Below 1 kHz the read-out shows Hz, so a bare number is read in Hz.
  instance->SetNormalized(4, normalizedOf(4, 0.7));
  TChar text[128];
  CopyText16("500", text, 128);
  ParamValue normalized = 0.0;
  ASSERT_EQ(controller->getParamValueByString(4, text, normalized), kResultOk);
  EXPECT_NEAR(controller->normalizedParamToPlain(4, normalized), 0.5, 1e-12);
  CopyText16("loud", text, 128);
  EXPECT_EQ(controller->getParamValueByString(1, text, normalized), kResultFalse)
      << "no number, no value";
  CopyText16("maybe", text, 128);
  // A switch takes its own texts and nothing else, and the bypass follows the same rule.
  EXPECT_EQ(controller->getParamValueByString(9, text, normalized), kResultFalse);
  EXPECT_EQ(controller->getParamValueByString(kBypassId, text, normalized), kResultFalse);
  // An unknown id gives a different result from a text that cannot be read, so a host can tell the
  // two apart.
  EXPECT_EQ(controller->getParamValueByString(77, text, normalized), kInvalidArgument);
}

TEST_F(KorvelVst3, RendersSampleForSampleAsTheAaxModule) {
  const auto values = Normalized(kAudibleSettings, std::size(kAudibleSettings));
  for (const int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    const Audio input = Noise(channels, 9000);
    // One reference, rendered in blocks of 512, serves all the cases below, so the result must not
    // depend on how the input is cut.
    const Audio expected = RenderThroughModule(input, values, 512);
    // The settings are audible, so equal output means equal processing.
    ASSERT_NE(expected[0][1000], input[0][1000 - 3]);
    const struct {
      const char* what;
      // Block lengths in the order Render takes them. The varying list adds up to 6315 of the 9000
      // frames, so it has to go on past its end to cover the input.
      std::vector<int> blocks;
      // The output is written over the input buffers, so a sample must be read before its place is
      // overwritten.
      bool inPlace;
      bool sample64;
    } cases[] = {
        {"1", {1}, false, false},
        {"7", {7}, false, false},
        {"512", {512}, false, false},
        {"4096", {4096}, false, false},
        {"varying with empty blocks", {0, 1, 13, 700, 0, 3, 4096, 2, 1500}, false, false},
        {"in place", {512}, true, false},
        {"64-bit", {512}, false, true},
        {"64-bit varying", {1, 7, 4096, 333}, false, true},
        {"64-bit in place", {5, 1024, 333}, true, true},
        {"longer than the announced maximum", {9000}, false, false},
        {"64-bit longer than the announced maximum", {9000}, true, true},
    };
    for (const auto& c : cases) {
      Vst3Instance::Options options;
      // The sample size is settled when the instance is set up, so it must agree with the flag
      // given to Render below.
      options.sampleSize = c.sample64 ? kSample64 : kSample32;
      // A new instance for each case starts with no audio left in its filters from the case
      // before.
      auto instance = Instance(channels, options);
      ASSERT_TRUE(instance) << c.what;
      Apply(*instance, values);
      ExpectSameAudio(instance->Render(input, c.blocks, c.inPlace, c.sample64), expected, c.what);
    }
  }
  // With nothing changed the defaults sound as they do in the module.
  const Audio input = Noise(2, 4800);
  auto instance = Instance();
  ASSERT_TRUE(instance);
  ExpectSameAudio(instance->Render(input, {512}), RenderThroughModule(input, {}, 512), "defaults");
}

TEST_F(KorvelVst3, ChangesAtOffsetsInsideABlockSoundAsARenderSplitThere) {
  const Audio input = Noise(2, 1024);
  const auto values = Normalized(kAudibleSettings, std::size(kAudibleSettings));
  // Drive twice, Mid Gain and the host's bypass, at frames inside the block; a point past the
  // block's end holds from the next block.
  const struct {
    // Points for the same id are listed with rising offsets, the order VST3 requires within a
    // parameter's queue. Offset 5000 matches none of the cuts below, so the split instance does
    // not receive that point.
    ParamID id;
    int offset;
    double normalized;
  } points[] = {{1, 100, 0.9}, {5, 300, 0.2}, {1, 700, 0.4}, {kBypassId, 900, 1.0}, {5, 5000, 0.8}};
  for (const bool sample64 : {false, true}) {
    SCOPED_TRACE(sample64);
    Vst3Instance::Options options;
    options.sampleSize = sample64 ? kSample64 : kSample32;
    // Two instances with equal settings: one gets the changes inside a single block, the other
    // between blocks.
    auto whole = Instance(2, options);
    auto split = Instance(2, options);
    ASSERT_TRUE(whole && split);
    Apply(*whole, values);
    Apply(*split, values);
    ParameterChanges changes;
    for (const auto& p : points)
      changes.Add(p.id, p.offset, p.normalized);
    const Audio once = whole->Render(input, {1024}, false, sample64, &changes);

    // The same changes, each at the start of a block of its own.
    Audio pieces(2);
    // Neighbouring values bound a piece. The piece from 100 to 300 has 200 frames and begins with
    // id 1 set to 0.9; the first piece starts at 0 and has no change.
    const int cuts[] = {0, 100, 300, 700, 900, 1024};
    for (int k = 0; k + 1 < static_cast<int>(std::size(cuts)); ++k) {
      for (const auto& p : points)
        if (p.offset == cuts[k]) split->SetNormalized(p.id, p.normalized);
      Audio part(2);
      for (std::size_t c = 0; c < 2; ++c)
        part[c].assign(input[c].begin() + cuts[k], input[c].begin() + cuts[k + 1]);
      // The same instance renders the pieces in order, so its filter state carries over from one
      // to the next as it does inside a single block.
      const Audio rendered = split->Render(part, {cuts[k + 1] - cuts[k]}, false, sample64);
      for (std::size_t c = 0; c < 2; ++c)
        pieces[c].insert(pieces[c].end(), rendered[c].begin(), rendered[c].end());
    }
    ExpectSameAudio(once, pieces, "one block against blocks split at the changes");
    // The change past the end arrived after the last frame.
    EXPECT_NEAR(whole->Controller()->getParamNormalized(5), 0.8, 1e-9);
  }
}

TEST_F(KorvelVst3, TheHostsBypassPassesTheInputDelayedByTheLatency) {
  for (const bool sample64 : {false, true}) {
    SCOPED_TRACE(sample64);
    Vst3Instance::Options options;
    options.sampleSize = sample64 ? kSample64 : kSample32;
    auto instance = Instance(2, options);
    ASSERT_TRUE(instance);
    const int latency = static_cast<int>(instance->Processor()->getLatencySamples());
    ASSERT_EQ(latency, 3);
    const Audio input = Noise(2, 2048);
    // Drive at its maximum makes processed audio differ clearly from the input, so a bypass that
    // did nothing would show.
    instance->SetNormalized(1, 1.0);
    // Set before the first block, so the exact comparison can start at frame 0 with no crossfade
    // to wait for.
    instance->SetNormalized(kBypassId, 1.0);
    const Audio bypassed = instance->Render(input, {256}, false, sample64);
    // The first three frames are silent because nothing has come through the delay yet; after
    // that, frame 5 must equal input frame 2, bit for bit.
    for (std::size_t c = 0; c < 2; ++c)
      for (int s = 0; s < 2048; ++s)
        ASSERT_EQ(bypassed[c][static_cast<std::size_t>(s)],
                  s < latency ? 0.0f : input[c][static_cast<std::size_t>(s - latency)])
            << c << " " << s;
    EXPECT_EQ(instance->Controller()->getParamNormalized(kBypassId), 1.0);
    instance->SetNormalized(kBypassId, 0.0);
    // The same instance goes on, now leaving the bypass. At 48000 Hz the crossfade takes 240
    // frames, so frame 1000 lies past it.
    const Audio processed = instance->Render(input, {256}, false, sample64);
    EXPECT_NE(processed[0][1000], input[0][1000 - static_cast<std::size_t>(latency)]);
  }
}

// The master bypass switched every 0.25 s on a 1 kHz tone fades as "Bypass" does, at either
// sample size: no sample-to-sample step beyond 1.1 times the largest of the louder static render,
// and once faded the output is exactly the input delayed by the latency.
TEST_F(KorvelVst3, TheHostsBypassFadesAndPlaysTheExactDelayedInputOnceFaded) {
  for (const double rate : {44100.0, 96000.0}) {
    for (const int channels : {2, 1}) {
      for (const bool sample64 : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << rate << " Hz, " << channels << " channels, 64-bit " << sample64);
        const BypassToggle toggle{rate};
        Vst3Instance::Options options;
        options.rate = rate;
        options.maxBlock = 512;
        options.sampleSize = sample64 ? kSample64 : kSample32;
        // This one stays out of bypass and gives the steady processed sound; the other is switched
        // while it plays.
        auto still = Instance(channels, options);
        auto instance = Instance(channels, options);
        ASSERT_TRUE(still && instance);
        const Audio input = toggle.Tone(channels);
        // Output at -6 makes the processed tone and the plain one differ in level, so a switch
        // without a fade would leave a visible step.
        ASSERT_TRUE(still->SetText(15, "-6") && instance->SetText(15, "-6"));
        const Audio processed = still->Render(input, {512}, false, sample64);
        const Audio delayed = Delayed(input, 3);

        // Sized once for 512 frames, the block length passed to RenderInBlocks, so n never exceeds
        // it.
        std::vector<std::vector<double>> wideIn(input.size(), std::vector<double>(512));
        std::vector<std::vector<double>> wideOut = wideIn;
        const Audio output = RenderInBlocks(
            input, 512, [&](long long start, const float* const* in, float* const* out, int n) {
              // The state is read at the start of a block and holds for all of it, so switches
              // land on block boundaries.
              instance->SetNormalized(kBypassId, toggle.OnAt(start) ? 1.0 : 0.0);
              if (!sample64) {
                // The host-side call takes pointers to non-const samples, as VST3 buffers do, so
                // the const of the input has to be cast away.
                instance->Process(const_cast<float* const*>(in), out, n, nullptr);
                return;
              }
              std::vector<double*> inPointers, outPointers;
              for (std::size_t c = 0; c < input.size(); ++c) {
                std::copy_n(in[c], n, wideIn[c].begin());
                inPointers.push_back(wideIn[c].data());
                outPointers.push_back(wideOut[c].data());
              }
              instance->Process64(inPointers.data(), outPointers.data(), n, nullptr);
              // Narrowed to float so that both sample sizes go through the same comparisons below.
              for (std::size_t c = 0; c < input.size(); ++c)
                for (int s = 0; s < n; ++s)
                  out[c][s] = static_cast<float>(wideOut[c][static_cast<std::size_t>(s)]);
            });
        // The louder steady signal has the larger steps of its own, so it sets the limit that the
        // fade is measured against.
        const Audio& louder = Peak(processed) > Peak(delayed) ? processed : delayed;
        EXPECT_LE(LargestStep(output), 1.1 * LargestStep(louder));
        long long checked = 0;
        // The length of the fade in frames: 480 at 96000 Hz, and 220.5 rounded up to 221 at 44100
        // Hz.
        const int fade = static_cast<int>(std::lround(rate * kBypassFadeSeconds));
        EXPECT_EQ(toggle.FirstInexactBypassedFrame(output, delayed, 512, fade, checked), -1);
        // Guards the -1 above, which would also come out if hardly a frame had been examined. At
        // 44100 Hz more than 26460 must have been.
        EXPECT_GT(checked, static_cast<long long>(rate * 0.6));
      }
    }
  }
}

// A host automating every parameter: each block every parameter moves twice, at offsets inside
// the block. None of it may allocate or lock, at either sample size, in place or not.
TEST_F(KorvelVst3, ProcessWithEveryParameterMovingTakesNoLockAndAllocatesNothing) {
  for (const int channels : {2, 1}) {
    for (const bool sample64 : {false, true}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, 64-bit " << sample64);
      Vst3Instance::Options options;
      options.sampleSize = sample64 ? kSample64 : kSample32;
      options.maxBlock = 512;
      auto instance = Instance(channels, options);
      ASSERT_TRUE(instance);
      // Two sets used in turn. The changes and buffers are built before the counter exists, so
      // what they allocate is not counted.
      std::array<ParameterChanges, 2> changes;
      for (ParamID id = 1; id <= 16; ++id) {
        changes[0].Add(id, 10, 0.25);
        changes[0].Add(id, 200, 0.75);
        changes[1].Add(id, 30, 0.75);
        changes[1].Add(id, 400, 0.25);
      }
      // Bypass goes on and off again within one block. At 48000 Hz the crossfade lasts 240 frames,
      // so the switch back after 200 frames arrives while it is still running.
      changes[1].Add(kBypassId, 100, 1.0);
      changes[1].Add(kBypassId, 300, 0.0);
      const auto n = static_cast<std::size_t>(channels);
      // Room for 2048 frames, the longest run below, although the instance was told to expect 512.
      std::vector<std::vector<float>> buffers(n, std::vector<float>(2048, 0.1f));
      std::vector<std::vector<double>> buffers64(n, std::vector<double>(2048, 0.1));
      std::vector<float*> in(n), out(n);
      std::vector<double*> in64(n), out64(n);
      std::vector<std::vector<float>> outputs(n, std::vector<float>(2048));
      std::vector<std::vector<double>> outputs64(n, std::vector<double>(2048));
      for (std::size_t c = 0; c < n; ++c) {
        in[c] = buffers[c].data();
        out[c] = outputs[c].data();
        in64[c] = buffers64[c].data();
        out64[c] = outputs64[c].data();
      }
      const auto run = [&](int frames, ParameterChanges& blockChanges, bool inPlace) {
        if (sample64)
          instance->Process64(in64.data(), inPlace ? in64.data() : out64.data(), frames,
                              &blockChanges);
        else
          instance->Process(in.data(), inPlace ? in.data() : out.data(), frames, &blockChanges);
      };
      // One block runs before counting starts, so the count covers processing that is already
      // under way.
      run(512, changes[0], false);
      AllocationCounter counter;
      // Block 0 runs the first set in place and block 3 the second; blocks 2 and 1 do the same
      // with separate buffers.
      for (int block = 0; block < 16; ++block)
        run(512, changes[static_cast<std::size_t>(block % 2)], block % 3 == 0);
      // Longer than the announced maximum: processed in slices.
      run(2048, changes[0], false);
      // An empty block that still carries parameter points, which have to be handled without any
      // audio.
      run(0, changes[1], false);
      // Hosts stop and start processing on the audio thread.
      instance->Processor()->setProcessing(0);
      instance->Processor()->setProcessing(1);
      run(512, changes[0], true);
      EXPECT_EQ(counter.Count(), 0u);
      EXPECT_EQ(counter.Locks(), 0u);
    }
  }
  // The counter sees the plug-in's own allocations, so the zeros above mean something.
  AllocationCounter counter;
  // Creating and destroying this temporary instance is what the counter must notice.
  EXPECT_TRUE(Instance());
  EXPECT_GT(counter.Count(), 0u);
}

TEST_F(KorvelVst3, RefusesARateItsFiltersCannotRunAtAndAnUnknownSampleSize) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  // 11 Hz is refused and 12 Hz, further down, is accepted, so the lowest usable rate lies above
  // the first and no higher than the second.
  ProcessSetup low{kRealtime, kSample32, 512, 11.0};
  EXPECT_EQ(instance->Processor()->setupProcessing(low), kResultFalse);
  // 7 is neither kSample32 nor kSample64.
  ProcessSetup odd{kRealtime, 7, 512, 48000.0};
  EXPECT_EQ(instance->Processor()->setupProcessing(odd), kResultFalse);
  ProcessSetup lowest{kRealtime, kSample32, 512, 12.0};
  EXPECT_EQ(instance->Processor()->setupProcessing(lowest), kResultOk);
  // This instance is the stereo class, so it refuses a mono layout; mono has a class of its own in
  // the factory.
  SpeakerArrangement mono = kSpeakerArrangementMono;
  SpeakerArrangement stereo = kSpeakerArrangementStereo;
  EXPECT_EQ(instance->Processor()->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
  EXPECT_EQ(instance->Processor()->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
}

} // namespace
} // namespace korvel::test
