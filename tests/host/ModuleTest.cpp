// The real Korvel.aaxplugin, loaded with dlopen and driven through its entry points, the way
// korvel-host and a host drive it.

#include "AllocationCounter.h"
#include "BlockRender.h"
#include "BypassToggle.h"
#include "HostedEditor.h"
#include "TemporaryHome.h"
#include "TestNoise.h"
#include "bindings/aax/IPlugAAX_CIPlugParameters.h"
#include "equaliser/Korvel.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/aax/AAX_CString.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <span>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace {

using korvel::test::AllocationCounter;
using korvel::test::Noise;
using korvel::test::RenderInBlocks;
using korvel::test::TemporaryHome;

// Checks that the loaded plug-in module describes itself, renders audio and saves its state as a
// host expects. The fixture loads the module afresh for its tests, Instance makes an effect from
// it, and Set and Changes act on that effect from the host's side. The main paths read what
// registration left in the collection, render noise or a tone and compare samples with the delayed
// input or a second render, or carry state chunks out and back in. The ID below is both the
// product ID and the chunk ID.
constexpr AAX_CTypeID kKorv = AAX_FourCC("Korv");

// Every test gets its own documents folder, so the presets manager's folder is fresh.
class KorvelModule : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the tests use module without
  // checking it. The fixture's members are built before SetUp, so the temporary home is in place
  // when the module loads.
  void SetUp() override {
    std::string error;
    module = korvel::test::LoadKorvelModule(error);
    ASSERT_TRUE(module) << error;
  }

  // ASSERT macros return void, so a function that returns a pointer has to use EXPECT. The pointer
  // is meant to live in the test body, which ends before the fixture's module is destroyed.
  std::unique_ptr<PluginInstance> Instance(int channels, double rate = 48000.0) {
    std::string error;
    auto instance = PluginInstance::Create(*module, channels, rate, error);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  // The count only has meaning as a difference: tests read it before an action and compare
  // afterwards.
  static std::int32_t Changes(PluginInstance& instance) {
    std::int32_t changes = 0;
    instance.Effect().GetNumberOfChanges(&changes);
    return changes;
  }

  // Goes from the display text to the normalized value with the parameter's own parser, so tests
  // can state settings in dB or kHz. The ASSERTs leave only this helper; the calling test goes on
  // after a failure.
  static void Set(PluginInstance& instance, const char* name, const char* value) {
    const PluginInstance::Parameter* p = instance.FindParameter(name);
    ASSERT_NE(p, nullptr) << name;
    double normalized = 0.0;
    std::string error;
    ASSERT_TRUE(instance.ParseValue(*p, value, normalized, error)) << error;
    instance.SetNormalized(*p, normalized);
  }

  // Declared before module on purpose: members are destroyed in reverse order, so the module goes
  // first and its folder outlives it.
  TemporaryHome home;
  std::unique_ptr<PluginModule> module;
};

TEST_F(KorvelModule, DescribesTwoComponentsWithTheirStemFormatsAndIds) {
  const HostCollection& collection = module->Collection();
  // Fatal, because the next lines index element 0.
  ASSERT_EQ(collection.Effects().size(), 1u);
  EXPECT_EQ(collection.Effects()[0].bundleId, "com.pellwick.aax.Korvel");
  EXPECT_EQ(collection.ManufacturerNames(), std::vector<std::string>{"Pellwick"});
  EXPECT_EQ(collection.PackageNames(), std::vector<std::string>{"Korvel"});
  EXPECT_EQ(collection.PackageVersion(), 0x030200u);
  const HostEffectDescriptor& effect = *module->Effect();
  EXPECT_EQ(effect.Names(), std::vector<std::string>{"Korvel"});
  EXPECT_EQ(effect.Categories(), std::vector<std::uint32_t>{1});
  EXPECT_NE(effect.ProcPtr(AAX_eProcPtrID_Create_EffectParameters), nullptr);

  // One row per component, in the order of registration, since the loop pairs row i with component
  // i. Input and output share the stem value, and each component has its own native and AudioSuite
  // ID.
  const struct {
    std::int32_t stem;
    const char* native;
    const char* audioSuite;
  } expected[] = {{0x00000001, "DOR1", "DUZ1"}, {0x00010002, "ZER2", "ROR2"}};
  ASSERT_EQ(effect.Components().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const HostPropertyMap& p = *effect.Components()[i]->Properties();
    EXPECT_EQ(p.Get(AAX_eProperty_InputStemFormat), expected[i].stem);
    EXPECT_EQ(p.Get(AAX_eProperty_OutputStemFormat), expected[i].stem);
    // Turned back into four characters so that a mismatch prints as readable text, not as a large
    // integer.
    EXPECT_EQ(FourCCText(static_cast<std::uint32_t>(*p.Get(AAX_eProperty_PlugInID_Native))),
              expected[i].native);
    EXPECT_EQ(FourCCText(static_cast<std::uint32_t>(*p.Get(AAX_eProperty_PlugInID_AudioSuite))),
              expected[i].audioSuite);
    EXPECT_EQ(p.Get(AAX_eProperty_ManufacturerID), static_cast<std::int32_t>(AAX_FourCC("Pwck")));
    EXPECT_EQ(p.Get(AAX_eProperty_ProductID), static_cast<std::int32_t>(kKorv));
    // The declared latency is the same constant the bypass tests use as the exact delay of the
    // audio, so the two cannot drift apart unnoticed.
    EXPECT_EQ(p.Get(AAX_eProperty_LatencyContribution), Korvel::kLatencySamples);
    EXPECT_EQ(p.Get(AAX_eProperty_Flag60), 1);
    // The render record: buffers, length, two placeholders, the transport node, private data and
    // the meter placeholder.
    const auto& fields = effect.Components()[i]->Fields();
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields.at(5).kind, HostField::Kind::Node);
    EXPECT_EQ(fields.at(5).nodeType, AAX_eMIDINodeType_Transport);
    // These sizes are the ones ResetFieldData is called with in the last test: field 6 takes an
    // eight-byte private data record, field 3 four bytes that are zeroed.
    EXPECT_EQ(fields.at(6).size, 8);
    EXPECT_EQ(fields.at(3).size, 4);
  }
  // Describing the effect must not trip any of the module's own assertions, which the host
  // services collect.
  EXPECT_TRUE(module->Services().Assertions().empty());
}

// A plain TEST, because the refusal has to be set in the options before the module loads and the
// fixture loads without options. It therefore brings its own temporary home. Loading still
// succeeds; only the registration result carries the failure.
TEST(KorvelModuleRegistration, RefusedNameStopsTheEffectButNotTheMakerAndVersion) {
  TemporaryHome home;
  std::string error;
  PluginModule::Options options;
  options.quiet = true;
  options.failAddName = true;
  auto module = PluginModule::Load(KORVEL_MODULE_PATH, options, error);
  ASSERT_TRUE(module) << error;
  EXPECT_NE(module->RegistrationResult(), AAX_SUCCESS);
  EXPECT_TRUE(module->Collection().Effects().empty());
  EXPECT_EQ(module->Collection().ManufacturerNames(), std::vector<std::string>{"Pellwick"});
  EXPECT_EQ(module->Collection().PackageVersion(), 0x030200u);
  EXPECT_FALSE(module->Services().Assertions().empty());
  ASSERT_FALSE(module->Services().Traces().empty());
  // rfind with position 0 can match only at the very start, so this is a prefix test: 0 when the
  // trace begins with the text, npos otherwise.
  EXPECT_EQ(module->Services().Traces().front().rfind("AAXRegisterPlugin exception caught: ", 0),
            0u)
      << module->Services().Traces().front();
}

TEST_F(KorvelModule, OtherEntryPointsAnswerAsALibraryWithoutComponents) {
  std::uint64_t version = 0;
  EXPECT_EQ(module->SdkVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, 0x0000020300C96BF5ull);
  // Points at something real first, so that the null afterwards proves the call wrote it.
  void* out = &version;
  EXPECT_EQ(module->RegisterComponent(&out), AAX_SUCCESS);
  EXPECT_EQ(out, nullptr);
  // Set again, because the previous call has left null here and would hide a call that writes
  // nothing.
  out = &version;
  EXPECT_EQ(module->GetClassFactory(&out), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(out, nullptr);

  // The result is a status code, so 0 is the yes. It turns to 1 while an instance lives and back
  // to 0 once reset has destroyed it.
  EXPECT_EQ(module->CanUnloadNow(), 0);
  auto instance = Instance(2);
  EXPECT_EQ(module->CanUnloadNow(), 1);
  instance.reset();
  EXPECT_EQ(module->CanUnloadNow(), 0);
}

TEST_F(KorvelModule, EffectInitRegistersTheBypassThenSixteenParametersWithTheirTexts) {
  auto instance = Instance(2);
  const auto& parameters = instance->Parameters();
  ASSERT_EQ(parameters.size(), 17u);
  // The master bypass has an empty ID and sits in slot 0, which makes the index of every other
  // parameter equal to its numeric ID.
  EXPECT_EQ(parameters[0].id, "");
  EXPECT_STREQ(parameters[0].info.name, "Master Bypass");
  // Compares addresses: MasterBypass must point into this list, not at a copy.
  EXPECT_EQ(instance->MasterBypass(), &parameters[0]);
  const char* names[] = {"Drive",
                         "Low Shelf Freq",
                         "Low Shelf Gain",
                         "Mid Freq",
                         "Mid Gain",
                         "High Shelf Freq",
                         "High Shelf Gain",
                         "High Pass Freq",
                         "Phase",
                         "Bypass",
                         "Low Shelf bypass",
                         "Mid bypass",
                         "High Shelf bypass",
                         "High Pass bypass",
                         "Output",
                         "Soft Tran"};
  // i + 1 steps over the master bypass: i = 0 is ID "1", Drive, and i = 15 is ID "16", Soft Tran.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(parameters[static_cast<std::size_t>(i) + 1].id, std::to_string(i + 1));
    EXPECT_STREQ(parameters[static_cast<std::size_t>(i) + 1].info.name, names[i]);
  }

  // The empty ID finds the master bypass. Its text "on" belongs to 1.0, which is also the value
  // that makes the effect play the bare delayed input in the bypass tests.
  const struct {
    const char* id;
    double normalized;
    const char* text;
    int steps;
  } cases[] = {// The plug-in's own display: its precision, and "Mid Freq" in Hz below 1 kHz.
               {"", 1.0, "on", 2},        {"", 0.0, "bypass", 2},    {"1", 0.5, "0.0dB", 128},
               {"1", 1.0, "12.0dB", 128}, {"4", 0.5, "4.2kHz", 128}, {"4", 0.0, "300Hz", 128},
               {"2", 0.0, "10Hz", 128},   {"9", 0.0, "off", 4},      {"9", 1.0, "on", 4},
               {"16", 0.3, "0.3", 128}};
  for (const auto& c : cases) {
    const PluginInstance::Parameter* p = instance->FindParameter(c.id);
    ASSERT_NE(p, nullptr) << c.id;
    EXPECT_EQ(instance->ValueTextFor(*p, c.normalized), c.text) << c.id;
    EXPECT_EQ(p->info.steps, c.steps) << c.id;
  }
  AAX_SParameterInfo midFreq = instance->FindParameter("4")->info;
  // This range explains the two "4" cases above. Halfway is 0.3 + 0.5 * 7.7 = 4.15, shown as
  // 4.2kHz; the bottom is 0.3 kHz, shown as 300Hz.
  EXPECT_DOUBLE_EQ(midFreq.minimum, 0.3);
  EXPECT_DOUBLE_EQ(midFreq.maximum, 8.0);
  EXPECT_DOUBLE_EQ(midFreq.defaultValue, 4.1);
  // The default of 4.1 lies above 1 kHz, hence kHz here, although the display changes to Hz lower
  // in the range.
  EXPECT_STREQ(midFreq.unit, "kHz") << "the label is the unit of the value at registration";
  std::int32_t latency = 0;
  instance->Controller().GetSignalLatency(&latency);
  EXPECT_EQ(latency, 0) << "the construction latency does not involve the host";
}

TEST_F(KorvelModule, HostValuesCountEveryCallAndUnknownIdsNone) {
  auto instance = Instance(2);
  AAX_IEffectParameters& effect = instance->Effect();
  const std::int32_t before = Changes(*instance);
  // The same value is sent twice and must count twice: the counter follows calls, not changes of
  // value.
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("7", 0.5, AAX_eUpdateSource_Automation),
            AAX_SUCCESS);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("7", 0.5, AAX_eUpdateSource_Automation),
            AAX_SUCCESS);
  EXPECT_EQ(Changes(*instance), before + 2);
  EXPECT_EQ(instance->ValueText(*instance->FindParameter("7")), "0.0dB");
  // One past the last ID, 16. The call below uses a name, which FindParameter accepts on the host
  // side but the effect does not take as an ID.
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("17", 0.5, AAX_eUpdateSource_Automation),
            AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("Drive", 0.5, AAX_eUpdateSource_Automation),
            AAX_ERROR_INVALID_PARAMETER_ID);
  // Still two above the start, so neither refused call was counted.
  EXPECT_EQ(Changes(*instance), before + 2);
}

TEST_F(KorvelModule, MasterBypassGivesTheInputDelayedByTheLatency) {
  auto instance = Instance(2);
  // Drive and Mid Gain would change the sound audibly, so an exact copy of the input shows that
  // the processing is really out of the path.
  Set(*instance, "Drive", "9");
  Set(*instance, "Mid Gain", "-8");
  // Set before the first block, so the bypass holds from sample 0 and there is no fade to allow
  // for; switching during playback is the next test.
  instance->SetNormalized(*instance->MasterBypass(), 1.0);
  // 700 is no multiple of 256, so the delay has to carry over block boundaries and through a
  // shorter rest of 188 frames.
  const auto input = Noise(2, 700);
  const auto output = RenderInBlocks(*instance, input, 256);
  constexpr std::size_t kLatency = Korvel::kLatencySamples;
  for (std::size_t c = 0; c < 2; ++c) {
    // The delay starts out empty, so exactly this many zeros come before the first input sample.
    for (std::size_t s = 0; s < kLatency; ++s)
      EXPECT_EQ(output[c][s], 0.0f) << s;
    // Exact equality, because a bypassed sample is only moved in time, never scaled. ASSERT stops
    // at the first mismatch instead of printing hundreds.
    for (std::size_t s = kLatency; s < 700; ++s)
      ASSERT_EQ(output[c][s], input[c][s - kLatency]) << c << " " << s;
  }
}

// The host's master bypass switched every 0.25 s on a 1 kHz tone fades as "Bypass" does: no
// sample-to-sample step beyond 1.1 times the largest of the louder static render (a hard switch
// between the tone and the tone 6 dB down steps by several times that), and once faded the
// output is exactly the input delayed by the latency.
TEST_F(KorvelModule, MasterBypassFadesAndPlaysTheExactDelayedInputOnceFaded) {
  for (const double rate : {44100.0, 192000.0}) {
    for (const int channels : {2, 1}) {
      for (const int block : {64, 512}) {
        SCOPED_TRACE(testing::Message()
                     << rate << " Hz, " << channels << " channels, blocks of " << block);
        const korvel::test::BypassToggle toggle{rate};
        const auto input = toggle.Tone(channels);
        // A second instance that never switches gives the processed signal alone, the yardstick
        // for how large a step the tone makes by itself.
        auto still = Instance(channels, rate);
        // About half the amplitude (10^(-6/20) = 0.501), so switching the bypass changes the level
        // clearly.
        Set(*still, "Output", "-6");
        const auto processed = RenderInBlocks(*still, input, block);
        const auto delayed = korvel::test::Delayed(input, Korvel::kLatencySamples);

        auto instance = Instance(channels, rate);
        Set(*instance, "Output", "-6");
        const PluginInstance::Parameter& bypass = *instance->MasterBypass();
        // The bypass is set just before each block, from the block's first frame, so a switch
        // lands only on a block boundary. That is why the check below is given the block size as
        // well as the fade.
        const auto output = RenderInBlocks(
            input, block, [&](long long start, const float* const* in, float* const* out, int n) {
              instance->SetNormalized(bypass, toggle.OnAt(start) ? 1.0 : 0.0);
              instance->Render(in, out, n);
            });
        // The louder signal has the larger natural steps. For a 1 kHz sine of peak A at 44.1 kHz
        // the largest is 2A sin(pi * 1000 / 44100) = 0.14A, while a hard jump from A/2 to A at the
        // crest would be 0.5A, about 3.5 times that.
        const auto& louder =
            korvel::test::Peak(processed) > korvel::test::Peak(delayed) ? processed : delayed;
        EXPECT_LE(korvel::test::LargestStep(output), 1.1 * korvel::test::LargestStep(louder));
        long long checked = 0;
        // The fade is defined in seconds, so its length in frames has to be worked out for each
        // rate.
        const int fade = static_cast<int>(std::lround(rate * Korvel::kBypassFadeSeconds));
        // -1 means that no bypassed frame outside the fades differs from the delayed input;
        // checked receives the number of frames compared.
        EXPECT_EQ(toggle.FirstInexactBypassedFrame(output, delayed, block, fade, checked), -1);
        // Keeps the check above from passing on nothing: at 44.1 kHz more than 26460 frames must
        // have been compared.
        EXPECT_GT(checked, static_cast<long long>(rate * 0.6));
      }
    }
  }
}

TEST_F(KorvelModule, MonoInsertLeavesTheSecondBuffersUntouched) {
  auto instance = Instance(1);
  const auto input = Noise(1, 256);
  // 3 and 9 lie far outside the noise, so any stray read or write of the second buffers would show
  // up as a change or a wild value.
  std::vector<float> secondIn(256, 3.0f);
  std::vector<float> firstOut(256, 9.0f);
  std::vector<float> secondOut(256, 9.0f);
  // A careless plug-in would read or write past the mono insert's one buffer each way.
  const float* in[] = {input[0].data(), secondIn.data()};
  float* out[] = {firstOut.data(), secondOut.data()};
  instance->Render(in, out, 256);
  // The first output must have lost its marker, or a render that does nothing would pass the loop
  // below.
  EXPECT_NE(firstOut[100], 9.0f);
  for (std::size_t s = 0; s < 256; ++s) {
    ASSERT_EQ(secondOut[s], 9.0f) << s;
    ASSERT_EQ(secondIn[s], 3.0f) << s;
  }
}

TEST_F(KorvelModule, AnyBlockSizeRendersTheSameAsOneLongCall) {
  const auto input = Noise(2, 9000);
  // Shared by the reference and each block size, and run before any audio, so that the renders
  // differ in their block length alone.
  auto configure = [&](PluginInstance& instance) {
    Set(instance, "Drive", "8");
    Set(instance, "Low Shelf Gain", "6");
    Set(instance, "High Shelf Gain", "-5");
    Set(instance, "Soft Tran", "0.7");
  };
  auto reference = Instance(2);
  configure(*reference);
  const auto expected = RenderInBlocks(*reference, input, 9000);
  // Single frames, a length that does not divide 9000 (1285 blocks and 5 frames over), the
  // announced maximum, and one beyond it.
  for (const int block : {1, 7, 1024, 4096}) {
    auto instance = Instance(2);
    configure(*instance);
    const auto output = RenderInBlocks(*instance, input, block);
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t s = 0; s < 9000; ++s)
        ASSERT_EQ(output[c][s], expected[c][s]) << "block " << block << " at " << s;
  }
  double energy = 0.0;
  for (std::size_t s = 0; s < 9000; ++s)
    energy += std::abs(expected[0][s] - input[0][s]);
  EXPECT_GT(energy, 1.0) << "the settings must change the sound for the comparison to mean much";
}

// What a real-time path must not do, counted on the audio thread over every way a render call
// goes through the module: heap calls (operator new and delete included) and lock calls. Blocks
// of 3000 and 4096 frames are longer than the 1024 the plug-in announces.
TEST_F(KorvelModule, RenderPathsNeitherAllocateNorLock) {
  const struct {
    const char* name;
    int channels;
    const char* parameter; // set to `value` before rendering; null for none
    const char* value;
  } cases[] = {
      {"stereo", 2, "Soft Tran", "0.5"},      {"mono", 1, "Soft Tran", "0.5"},
      {"Bypass", 2, "Bypass", "on"},          {"mono Bypass", 1, "Bypass", "on"},
      {"master bypass", 2, nullptr, nullptr},
  };
  // Both channels are supplied in every case; a mono instance uses the first buffer of each pair.
  const auto input = Noise(2, 4096);
  std::vector<std::vector<float>> output(2, std::vector<float>(4096));
  const float* in[] = {input[0].data(), input[1].data()};
  float* out[] = {output[0].data(), output[1].data()};
  for (const auto& c : cases) {
    auto instance = Instance(c.channels);
    if (c.parameter)
      Set(*instance, c.parameter, c.value);
    else
      instance->SetNormalized(*instance->MasterBypass(), 1.0);
    // One block before the counter exists, so that work done once on the first render is not held
    // against the steady path.
    instance->Render(in, out, 512);
    AllocationCounter counter;
    // The lengths rise, fall to a single frame and rise again, so buffers that are resized to fit
    // the block would be caught.
    for (const int frames : {512, 1024, 3000, 1, 4096})
      instance->Render(in, out, frames);
    EXPECT_EQ(counter.Count(), 0u) << c.name;
    EXPECT_EQ(counter.Locks(), 0u) << c.name;
  }
  // The counter sees the module's own allocations and locks, so the zeros above mean something.
  auto instance = Instance(2);
  AllocationCounter counter;
  std::vector<unsigned char> state;
  instance->GetState(state);
  instance->SetState(state);
  EXPECT_GT(counter.Count(), 0u);
  EXPECT_GT(counter.Locks(), 0u);
}

TEST_F(KorvelModule, HostAutomationWhileAudioRendersKeepsTheOutputFinite) {
  auto instance = Instance(2);
  const auto input = Noise(2, 256);
  std::vector<std::vector<float>> output(2, std::vector<float>(256));
  const float* in[] = {input[0].data(), input[1].data()};
  float* out[] = {output[0].data(), output[1].data()};
  // Plain variables are enough: only the audio thread touches them until join, and the main thread
  // reads them after it.
  bool finite = true;
  float peak = 0.0f;
  std::thread audio([&] {
    for (int block = 0; block < 400; ++block) {
      instance->Render(in, out, 256);
      for (const auto& channel : output)
        for (float s : channel) {
          finite = finite && std::isfinite(s);
          // std::max keeps the old peak when the sample is NaN, because the comparison is false.
          // The finite flag is therefore what catches a NaN; the peak alone would miss it.
          peak = std::max(peak, std::abs(s));
        }
    }
  });
  // A host thread sweeps every parameter but the whole-effect bypass while blocks are processed.
  AAX_IEffectParameters& effect = instance->Effect();
  // ID 10 is "Bypass" and is left out because a bypassed effect would only play the delayed input.
  // The value runs through 0.0 to 1.0 in tenths: round 1, ID 2 gives 13 % 11 = 2, so 0.2. As 7 and
  // 11 share no factor, an ID meets all eleven values within eleven rounds.
  for (int round = 0; round < 200; ++round)
    for (int id = 1; id <= 16; ++id)
      if (id != 10)
        effect.UpdateParameterNormalizedValue(std::to_string(id).c_str(),
                                              ((round * 7 + id * 3) % 11) / 10.0,
                                              AAX_eUpdateSource_Automation);
  // Must come before the results are read; it makes the audio thread's last writes visible here.
  audio.join();
  EXPECT_TRUE(finite);
  // Drive, the three bands and the output reach +12 dB each: 60 dB (x1024) on a peak of 0.5 is
  // the most a stable filter set can give; an unstable one grows past any bound.
  EXPECT_LT(peak, 600.0f);
}

// A chunk record with room for `capacity` bytes.
std::vector<std::uint64_t> RecordStorage(std::uint32_t capacity) {
  // 64-bit words give the record the alignment its placement new needs. The division rounds down
  // and the two extra words more than make up for it, leaving at least nine bytes beyond the
  // requested size.
  return std::vector<std::uint64_t>(AAX_SPlugInChunkAllocationSize(capacity) / 8 + 2);
}

TEST_F(KorvelModule, ChunkRoundTripRestoresEveryParameterAndCountsOneChange) {
  auto instance = Instance(2);
  AAX_IEffectParameters& effect = instance->Effect();
  AAX_CTypeID id = 0;
  ASSERT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kKorv);
  // There is a single chunk, so index 1 is already out of range, and the ID is cleared rather than
  // left from the call before.
  EXPECT_EQ(effect.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  EXPECT_EQ(id, 0u);
  std::int32_t chunks = 0;
  effect.GetNumberOfChunks(&chunks);
  EXPECT_EQ(chunks, 1);

  Set(*instance, "Drive", "3.5");
  Set(*instance, "Phase", "on");
  // Entered in kHz, the parameter's unit; the text read back after the restore is 500Hz.
  Set(*instance, "Mid Freq", "0.5");
  std::uint32_t size = 0;
  ASSERT_EQ(effect.GetChunkSize(kKorv, &size), AAX_SUCCESS);
  // 151 bytes. The second four hold the length of the name, which the tests below overwrite at
  // offset 4. The 16 doubles leave out the master bypass, which is not part of the state.
  EXPECT_EQ(size, 4u + 4u + 7u + 8u + 128u); // version, "Default", scale, 16 doubles
  auto storage = RecordStorage(size);
  auto* chunk = new (storage.data()) AAX_SPlugInChunk;
  // GetChunk takes fSize as the room available, so it has to be set before the call; a smaller
  // value is refused, as the next chunk test shows.
  chunk->fSize = size;
  ASSERT_EQ(effect.GetChunk(kKorv, chunk), AAX_SUCCESS);
  bool equal = false;
  effect.CompareActiveChunk(chunk, &equal);
  EXPECT_TRUE(equal);

  // Moves all three away from the stored values, so the texts checked after the restore can only
  // come from the chunk.
  Set(*instance, "Drive", "-4");
  Set(*instance, "Phase", "off");
  Set(*instance, "Mid Freq", "7");
  effect.CompareActiveChunk(chunk, &equal);
  EXPECT_FALSE(equal);

  const std::int32_t before = Changes(*instance);
  ASSERT_EQ(effect.SetChunk(kKorv, chunk), AAX_SUCCESS);
  // The restore counts as one change, not as one for each of its 16 values.
  EXPECT_EQ(Changes(*instance), before + 1);
  EXPECT_EQ(instance->Automation().PendingCount(), 16u) << "every restored value goes to the host";
  // The values wait in the automation queue until they are delivered, so this comes before the
  // display texts are read.
  instance->DeliverPending();
  EXPECT_EQ(instance->ValueText(*instance->FindParameter("Drive")), "3.5dB");
  EXPECT_EQ(instance->ValueText(*instance->FindParameter("Phase")), "on");
  EXPECT_EQ(instance->ValueText(*instance->FindParameter("Mid Freq")), "500Hz");
  effect.CompareActiveChunk(chunk, &equal);
  EXPECT_TRUE(equal);
}

// A restored state is heard at once: one that turns "Bypass" on while audio runs plays the
// delayed input from the next block's first sample, with no fade from the processed signal.
TEST_F(KorvelModule, ARestoredStateIsHeardFromTheNextBlockWithoutAFade) {
  // Exists only to produce a state with "Bypass" on. The playing instance has the same Mid Gain,
  // so the restore changes nothing but the bypass.
  auto source = Instance(2);
  Set(*source, "Mid Gain", "9");
  Set(*source, "Bypass", "on");
  std::vector<unsigned char> state;
  ASSERT_EQ(source->GetState(state), AAX_SUCCESS);

  auto instance = Instance(2);
  Set(*instance, "Mid Gain", "9");
  const auto input = Noise(2, 2048);
  std::vector<std::vector<float>> first(2), second(2);
  for (std::size_t c = 0; c < 2; ++c) {
    first[c].assign(input[c].begin(), input[c].begin() + 1024);
    second[c].assign(input[c].begin() + 1024, input[c].end());
  }
  // Plays the first half so that the processed signal is running and the delay is full when the
  // state arrives.
  RenderInBlocks(*instance, first, 256);
  ASSERT_EQ(instance->SetState(state), AAX_SUCCESS);
  const auto output = RenderInBlocks(*instance, second, 256);
  // The first samples still come from the half already played: s = 0 expects input frame 1024
  // minus the latency. Starting at s = 0 is what rules out a fade.
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t s = 0; s < 1024; ++s)
      ASSERT_EQ(output[c][s], input[c][1024 + s - Korvel::kLatencySamples]) << c << " " << s;
}

TEST_F(KorvelModule, ForeignShortAndOversizedChunksAreHandledWithoutOverrun) {
  auto instance = Instance(2);
  AAX_IEffectParameters& effect = instance->Effect();
  auto storage = RecordStorage(256);
  auto* chunk = new (storage.data()) AAX_SPlugInChunk;
  chunk->fSize = 256;
  const AAX_CTypeID foreign = AAX_FourCC("Othr");
  EXPECT_EQ(effect.GetChunk(foreign, chunk), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(effect.SetChunk(foreign, chunk), AAX_ERROR_INVALID_CHUNK_ID);
  // Starts at 5 to show that the refused call writes a zero.
  std::uint32_t size = 5;
  EXPECT_EQ(effect.GetChunkSize(foreign, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);
  chunk->fChunkID = foreign;
  bool equal = false;
  // A chunk with a foreign ID is answered as equal, with success; equal starts false so that the
  // answer has to be written.
  EXPECT_EQ(effect.CompareActiveChunk(chunk, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);

  // A record the state does not fit is refused, its size left as the capacity.
  chunk->fSize = 40;
  EXPECT_EQ(effect.GetChunk(kKorv, chunk), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(chunk->fSize, 40u);

  // Short or malformed states compare as different: cut in the parameter block, a name length
  // pointing past the end, a negative name length.
  chunk->fSize = 256;
  ASSERT_EQ(effect.GetChunk(kKorv, chunk), AAX_SUCCESS);
  // GetChunk has replaced the capacity of 256 with the length actually used, and the cases below
  // are cut from that.
  const std::uint32_t full = chunk->fSize;
  chunk->fChunkID = kKorv;
  // Drops exactly the last double, so everything before it still reads correctly.
  chunk->fSize = full - 8;
  effect.CompareActiveChunk(chunk, &equal);
  EXPECT_FALSE(equal);
  // Back to the full length, so that the name length is the only thing wrong in the loop. Each
  // pass overwrites the same four bytes, so the cases do not add up.
  chunk->fSize = full;
  const std::int32_t lengths[] = {1000, -20};
  for (const std::int32_t length : lengths) {
    std::memcpy(chunk->fData + 4, &length, 4);
    effect.CompareActiveChunk(chunk, &equal);
    EXPECT_FALSE(equal) << length;
  }
}

// Every host parameter's normalized value, in the instance's order.
std::vector<double> NormalizedValues(const PluginInstance& instance) {
  std::vector<double> values;
  for (const PluginInstance::Parameter& parameter : instance.Parameters())
    values.push_back(instance.Normalized(parameter));
  return values;
}

// A state that cannot be read whole changes nothing: SetChunk refuses it, no value moves and the
// host is sent nothing.
TEST_F(KorvelModule, UnreadableChunksAreRefusedAndChangeNothing) {
  auto instance = Instance(2);
  Set(*instance, "Drive", "3.5");
  std::vector<unsigned char> state;
  ASSERT_EQ(instance->GetState(state), AAX_SUCCESS);
  // Drive and Low Shelf Freq now differ from the saved state, so even a partly applied load would
  // move a value.
  Set(*instance, "Drive", "-4");
  Set(*instance, "Low Shelf Freq", "250");
  const std::vector<double> before = NormalizedValues(*instance);

  std::vector<unsigned char> negativeName = state;
  const std::int32_t length = -20;
  std::memcpy(negativeName.data() + 4, &length, 4);
  const std::string wav = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x03\0\x02\0";
  // By the layout checked in the round trip, the values start at byte 23, so 33 bytes end inside
  // the second one. Losing only the last byte is the hardest case: a loader that applies values
  // while reading would already have set fifteen.
  const struct {
    const char* label;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut at 33 bytes", {state.begin(), state.begin() + 33}},
      {"cut in the last value", {state.begin(), state.end() - 1}},
      {"negative name length", negativeName},
      {"a WAV file", {wav.begin(), wav.end()}},
  };
  AAX_IEffectParameters& effect = instance->Effect();
  for (const auto& c : cases) {
    const std::int32_t changes = Changes(*instance);
    EXPECT_EQ(instance->SetState(c.bytes), AAX_ERROR_INVALID_ARGUMENT) << c.label;
    EXPECT_EQ(Changes(*instance), changes) << c.label;
    EXPECT_EQ(NormalizedValues(*instance), before) << c.label;
  }
  // An empty record handed straight to the effect, so that the refusal is its own and not that of
  // the instance's SetState.
  auto storage = RecordStorage(8);
  auto* chunk = new (storage.data()) AAX_SPlugInChunk;
  chunk->fSize = 0;
  EXPECT_EQ(effect.SetChunk(kKorv, chunk), AAX_ERROR_INVALID_ARGUMENT);
  // Nothing was queued for the host by any of the refused loads, from the first case to this one.
  EXPECT_EQ(instance->Automation().PendingCount(), 0u);

  // The whole state still loads.
  EXPECT_EQ(instance->SetState(state), AAX_SUCCESS);
  EXPECT_NE(NormalizedValues(*instance), before);
}

// A chunk's size is 32 bits. A state 4 GiB longer than a valid one must be refused, not cut down
// to the valid state at its start. The pages behind the first are mapped but never touched.
TEST_F(KorvelModule, AStateTooLargeForAChunkIsRefusedNotCut) {
  auto instance = Instance(2);
  Set(*instance, "Drive", "3.5");
  std::vector<unsigned char> state;
  ASSERT_EQ(instance->GetState(state), AAX_SUCCESS);
  Set(*instance, "Drive", "-4");
  const std::vector<double> before = NormalizedValues(*instance);

  // The low 32 bits of this size are exactly the valid state's length, so a plain narrowing to 32
  // bits would accept it.
  const std::size_t size = (std::size_t{1} << 32) + state.size();
  // MAP_NORESERVE keeps the system from setting memory aside for the whole 4 GiB.
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure with MAP_FAILED, not with null.
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(mapped);
  std::memcpy(bytes, state.data(), state.size());
  EXPECT_EQ(instance->SetState(std::span<const unsigned char>(bytes, size)),
            AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(NormalizedValues(*instance), before);
  // The same bytes with their true length load, so the refusal above was due to the size alone.
  EXPECT_EQ(instance->SetState(std::span<const unsigned char>(bytes, state.size())), AAX_SUCCESS);
  EXPECT_NE(NormalizedValues(*instance), before);
  munmap(mapped, size);
}

TEST_F(KorvelModule, ResetFieldDataStoresTheInstanceOrZeroes) {
  auto instance = Instance(2);
  AAX_IEffectParameters& effect = instance->Effect();
  AAX_SIPlugPrivateData data{};
  ASSERT_EQ(effect.ResetFieldData(6, &data, 8), AAX_SUCCESS);
  void* binding = nullptr;
  // Asks for the interface by its ID instead of casting effect: with several base classes the two
  // pointers can hold different addresses, and the stored one must be this interface's.
  ASSERT_EQ(effect.QueryInterface(AAX_IID_IPlugParameters, &binding), AAX_SUCCESS);
  EXPECT_EQ(static_cast<void*>(data.effect), binding);

  unsigned char bytes[8];
  // A non-zero fill shows both that the four requested bytes are cleared and that the four after
  // them are left alone.
  std::memset(bytes, 0x5A, sizeof bytes);
  EXPECT_EQ(effect.ResetFieldData(3, bytes, 4), AAX_SUCCESS);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8),
            (std::vector<unsigned char>{0, 0, 0, 0, 0x5A, 0x5A, 0x5A, 0x5A}));
  // Still empty here, so the single assertion counted below belongs to the call with the wrong
  // size.
  EXPECT_TRUE(module->Services().Assertions().empty());
  effect.ResetFieldData(6, bytes, 4);
  ASSERT_EQ(module->Services().Assertions().size(), 1u);
  EXPECT_EQ(module->Services().Assertions()[0].expression,
            "iDataSize == sizeof(AAX_SIPlugPrivateData)");
}

} // namespace
