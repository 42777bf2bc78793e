// Korvel.clap's state: the plug-in's chunk, the same bytes the AAX-shaped module's chunk holds,
// round trips between instances and hosts (korvel-host reads it), and damaged states refused
// whole.

#include "ClapTestSupport.h"
#include "ModuleReference.h"
#include "host/AudioFile.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace korvel::test {
namespace {

// The tests below flush this one set and compare what comes back, so the values lie away from
// round defaults where they can. Mid Freq's 0.7 is what korvel-host prints as 700 Hz, and a change
// to the first four values needs the matching text changed in
// KorvelHostShowsAndRendersASavedState.
const std::vector<ParamEvent> kSettings = {{0, IdOf(kDrive), 4.5},
                                           {0, IdOf(kMidFreq), 0.7},
                                           {0, IdOf(kMidGain), -2.5},
                                           {0, IdOf(kPhase), 1.0},
                                           {0, IdOf(kSoftTran), 0.25}};

class KorvelClapState : public ClapTest {
protected:
  // Ids run from 1 to kParameterCount with no gaps, so index 0 of the result holds id 1. Callers
  // compare these vectors with ==, which means a restored value has to match to the last bit, not
  // within a tolerance.
  std::vector<double> Values(const ClapTestPlugin& plugin) {
    std::vector<double> values;
    for (clap_id id = 1; id <= kParameterCount; ++id)
      values.push_back(plugin.Value(id));
    return values;
  }

  // The caller owns the module through `aax` and has to declare it before the instance, so that
  // the instance is destroyed while its module is still loaded. A null return has already recorded
  // a test failure with the reason.
  std::unique_ptr<PluginInstance> AaxInstance(std::unique_ptr<PluginModule>& aax) {
    std::string error;
    aax = LoadKorvelModule(error);
    EXPECT_TRUE(aax) << error;
    if (!aax) return nullptr;
    auto instance = PluginInstance::Create(*aax, 2, 48000.0, error);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  // korvel-host's output for `command` (its own module), and whether it succeeded.
  std::string RunHost(const std::string& arguments, bool& succeeded) {
    // Each call overwrites the same file, so the text is read back before returning. Standard
    // error goes there too, which puts the host's complaints into the failure messages.
    const std::string out = (home.Path() / "host-output.txt").string();
    const std::string command =
        "'" + std::string(KORVEL_HOST_PATH) + "' " + arguments + " >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. WIFEXITED comes first because
    // WEXITSTATUS means nothing for a process killed by a signal, and that case has to count as
    // failure.
    succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream file(out);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
};

TEST_F(KorvelClapState, RoundTripsBetweenInstancesThroughAnyStreamPieces) {
  auto first = Plugin();
  ASSERT_TRUE(first);
  first->Flush(kSettings);
  std::vector<std::uint8_t> whole, inPieces;
  ASSERT_TRUE(first->Save(whole));
  // The stream takes at most 7 bytes per write, so the plug-in has to go on from where a short
  // write stopped to give the same bytes as the unlimited save.
  ASSERT_TRUE(first->Save(inPieces, 7));
  EXPECT_EQ(inPieces, whole);

  const Audio input = Noise(2, 2048);
  const Audio expected = first->Render(input, {512});
  // Zero sets no limit on a read, 1 is the smallest piece that still makes progress, and 13 leaves
  // the pieces out of step with 4- and 8-byte fields.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{13}}) {
    SCOPED_TRACE(piece);
    auto second = Plugin();
    ASSERT_TRUE(second);
    // The counter belongs to the host and outlives one pass of the loop, so it is read after the
    // plug-in is made and compared as a difference: a load asks for exactly one rescan of values.
    const int rescans = host.valueRescans;
    ASSERT_TRUE(second->Load(whole, piece));
    EXPECT_EQ(host.valueRescans, rescans + 1);
    EXPECT_EQ(Values(*second), Values(*first));
    EXPECT_EQ(second->Render(input, {512}), expected);
  }
}

// A bypass that arrives with a restored state, a new activation or a reset is heard at once, the
// exact delayed input from the first sample, as if nothing had played before; the same switch
// flushed during playback fades in.
TEST_F(KorvelClapState, ARestoredStateAReactivationAndAResetApplyTheirValuesAtOnce) {
  std::vector<ParamEvent> bypassed = kSettings;
  bypassed.push_back({0, IdOf(kBypass), 1.0});
  auto source = Plugin();
  ASSERT_TRUE(source);
  source->Flush(bypassed);
  std::vector<std::uint8_t> state;
  ASSERT_TRUE(source->Save(state));
  const Audio input = Noise(2, 4096);
  const Audio silence(2, std::vector<float>(4096));
  // The expected bypass output is the input three samples late: samples 0 to 2 stay zero and
  // sample 10 equals input sample 7.
  Audio delayed(2, std::vector<float>(4096));
  for (std::size_t c = 0; c < 2; ++c)
    std::copy(input[c].begin(), input[c].end() - 3, delayed[c].begin() + 3);

  enum class Change { State, Reactivation, Reset, Playback };
  for (const Change change :
       {Change::State, Change::Reactivation, Change::Reset, Change::Playback}) {
    SCOPED_TRACE(static_cast<int>(change));
    auto played = Plugin();
    ASSERT_TRUE(played);
    // Playing silence first gives the plug-in a past with bypass off. Without it the playback case
    // would have nothing to fade from, and the other three could not show that they drop that
    // past.
    played->Render(silence, {512});
    switch (change) {
    case Change::State:
      ASSERT_TRUE(played->Load(state));
      break;
    case Change::Reactivation:
      // Deactivating before the flush makes the values arrive while the plug-in is inactive, so it
      // is the activation that has to take them up.
      played->Deactivate();
      played->Flush(bypassed);
      ASSERT_TRUE(played->Activate(48000.0));
      break;
    case Change::Reset:
      played->Flush(bypassed);
      // The flush comes first, since the reset is what should make the pending switch immediate.
      // Without the reset this would be the playback case.
      played->Raw()->reset(played->Raw());
      break;
    case Change::Playback:
      played->Flush(bypassed);
      break;
    }
    const Audio output = played->Render(input, {512});
    // One early sample that differs is enough to show a fade, while the other changes have to
    // match the delayed input in all samples of both channels.
    if (change == Change::Playback)
      EXPECT_NE(output[0][10], delayed[0][10]) << "a switch during playback fades";
    else
      EXPECT_EQ(output, delayed);
  }
}

TEST_F(KorvelClapState, IsTheChunkOfTheAaxModuleBothWays) {
  auto clap = Plugin();
  ASSERT_TRUE(clap);
  clap->Flush(kSettings);
  std::vector<std::uint8_t> fromClap;
  ASSERT_TRUE(clap->Save(fromClap));

  std::unique_ptr<PluginModule> aax;
  auto instance = AaxInstance(aax);
  ASSERT_TRUE(instance);
  // The CLAP bytes go in unchanged, and the AAX-shaped module then writes its own chunk. Equality
  // below therefore covers its reader and its writer, and the last load takes the bytes back to
  // CLAP.
  ASSERT_EQ(instance->SetState(fromClap), AAX_SUCCESS);
  std::vector<unsigned char> fromAax;
  ASSERT_EQ(instance->GetState(fromAax), AAX_SUCCESS);
  EXPECT_EQ(std::vector<std::uint8_t>(fromAax.begin(), fromAax.end()), fromClap);

  auto loaded = Plugin();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(loaded->Load(std::vector<std::uint8_t>(fromAax.begin(), fromAax.end())));
  EXPECT_EQ(Values(*loaded), Values(*clap));
}

TEST_F(KorvelClapState, KorvelHostShowsAndRendersASavedState) {
  auto clap = Plugin();
  ASSERT_TRUE(clap);
  clap->Flush(kSettings);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(clap->Save(bytes));
  const std::string file = (home.Path() / "korvel.state").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the host process opens the file.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  bool succeeded = false;
  const std::string shown = RunHost("state show '" + file + "'", succeeded);
  ASSERT_TRUE(succeeded) << shown;
  for (const char* line : {"Drive                4.5 dB", "Mid Freq             700 Hz",
                           "Mid Gain             -2.5 dB", "Phase                on"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
  EXPECT_EQ(shown.find("(the state holds"), std::string::npos) << shown;

  AudioData in;
  in.sampleRate = 48000;
  in.channels = Noise(2, 4800);
  const std::string inFile = (home.Path() / "in.wav").string();
  const std::string outFile = (home.Path() / "out.wav").string();
  std::string error;
  // A float WAV stores the 32-bit samples without rounding, which is what allows the exact
  // comparison at the end between a render in another process and one made here.
  ASSERT_TRUE(AudioFile::WriteFloatWav(inFile, in, error)) << error;
  const std::string rendered =
      RunHost("render '" + inFile + "' '" + outFile + "' --load-state '" + file + "'", succeeded);
  ASSERT_TRUE(succeeded) << rendered;
  AudioData out;
  ASSERT_TRUE(AudioFile::Read(outFile, out, error)) << error;
  auto loaded = Plugin();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(loaded->Load(bytes));
  EXPECT_EQ(out.channels, loaded->Render(in.channels, {512}));
}

TEST_F(KorvelClapState, DamagedStatesAreRefusedWhole) {
  auto source = Plugin();
  ASSERT_TRUE(source);
  source->Flush(kSettings);
  std::vector<std::uint8_t> good;
  ASSERT_TRUE(source->Save(good));

  auto target = Plugin();
  ASSERT_TRUE(target);
  // Output is moved to -5 so that a refused load which fell back to defaults, or applied part of
  // kSettings, would change the values read in `before`.
  target->Flush({{0, IdOf(kOutput), -5.0}});
  const std::vector<double> before = Values(*target);

  std::vector<std::uint8_t> negativeName = good;
  // Four 0xFF bytes read as -1 in a signed 32-bit integer. Below, 0x40 in byte 7, the top byte in
  // little-endian order, gives a length of at least 1,073,741,824, far more than the state holds.
  negativeName[4] = negativeName[5] = negativeName[6] = negativeName[7] = 0xFF;
  std::vector<std::uint8_t> hugeName = good;
  hugeName[7] = 0x40;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"cut inside the name", {good.begin(), good.begin() + 6}},
               {"cut inside the parameters", {good.begin(), good.end() - 12}},
               {"a negative name length", negativeName},
               {"a name longer than the state", hugeName},
               {"longer than any state", std::vector<std::uint8_t>(2 << 20, 0)}};
  const int rescans = host.valueRescans;
  for (const auto& c : cases) {
    // Reads are capped at 1000 bytes, so the 2,097,152-byte case arrives over many reads and has
    // to be refused by its total size, not by one large read.
    EXPECT_FALSE(target->Load(c.bytes, 1000)) << c.what;
    EXPECT_EQ(Values(*target), before) << c.what;
  }

  // A stream that fails part-way is refused too.
  const clap_istream failing{
      nullptr, [](const clap_istream*, void*, std::uint64_t) { return std::int64_t{-1}; }};
  EXPECT_FALSE(target->Extension<clap_plugin_state>(CLAP_EXT_STATE)->load(target->Raw(), &failing));
  // A write that returns 0 has accepted nothing. The save has to report failure here instead of
  // offering the same bytes for ever.
  const clap_ostream refusing{
      nullptr, [](const clap_ostream*, const void*, std::uint64_t) { return std::int64_t{0}; }};
  EXPECT_FALSE(
      target->Extension<clap_plugin_state>(CLAP_EXT_STATE)->save(target->Raw(), &refusing));
  EXPECT_EQ(Values(*target), before);
  EXPECT_EQ(host.valueRescans, rescans);
}

} // namespace
} // namespace korvel::test
