// korvel-host end to end: the program run as a user runs it, its files read back.

#include "BlockRender.h"
#include "DeviceNode.h"
#include "HostedEditor.h"
#include "TempDirectory.h"
#include "TemporaryHome.h"
#include "equaliser/Korvel.h"
#include "equaliser/KorvelEngineMapping.h"
#include "equaliser/engine/EqEngine.h"
#include "host/AudioFile.h"
#include "host/KorvelState.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/ResponsePlot.h"

#include <cairo.h>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using korvel::test::TempDirectory;
namespace fs = std::filesystem;

// What one run of the program left behind. A status of -1 means the command did not exit normally,
// so it equals none of the exit codes the tests expect.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any text. Inside single quotes the shell leaves everything as it is
// except the quote itself, which is written by closing the quotes, adding an escaped quote and
// opening them again: it's becomes 'it'\''s'. This lets arguments with spaces, escape bytes or an
// equals sign reach the program unchanged.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the real program through the shell and hands back its exit status and both output streams.
// GoogleTest builds a new fixture for each test, so presets saved in `home` last from one Host
// call to the next within a test but do not reach another test.
class HostProgram : public ::testing::Test {
protected:
  // Runs korvel-host with a home folder of the test's own (the presets live below it).
  Outcome Host(const std::vector<std::string>& args) {
    // An inherited XDG_CONFIG_HOME could lead to a folder outside the test's home, so it is
    // removed as HOME is replaced.
    std::string command = "env -u XDG_CONFIG_HOME HOME=" + Quote(home.Path().string()) + " " +
                          Quote(KORVEL_HOST_PATH) + " --module " + Quote(KORVEL_MODULE_PATH);
    for (const std::string& arg : args) {
      command += ' ';
      command += Quote(arg);
    }
    // Each run overwrites these two files, which is why their contents are copied into the
    // Outcome. They lie in `work`, so a test that lists that folder will meet them.
    const fs::path out = work.Path() / "stdout";
    const fs::path err = work.Path() / "stderr";
    command += " >";
    command += Quote(out.string());
    command += " 2>";
    command += Quote(err.string());
    const int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }

  std::string Path(const std::string& name) const { return (work.Path() / name).string(); }

  // A short tone of `channels` channels, at 44.1 kHz unless `rate` says otherwise.
  std::string Tone(const std::string& name, int channels, int frames = 4410, int rate = 44100) {
    AudioData audio;
    audio.sampleRate = rate;
    audio.channels.assign(static_cast<std::size_t>(channels),
                          std::vector<float>(static_cast<std::size_t>(frames)));
    // Channel c is a sine of 0.03 * (c + 1) radians per sample, so the channels differ and a swap
    // would show. At 44.1 kHz the first is about 211 Hz and the second twice that. The peak of 0.4
    // stays well below full scale.
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < frames; ++i)
        audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
            0.4f * static_cast<float>(std::sin(0.03 * i * (c + 1)));
    std::string error;
    EXPECT_TRUE(AudioFile::WriteFloatWav(Path(name), audio, error)) << error;
    return Path(name);
  }

  // A failure is recorded with EXPECT because GoogleTest's ASSERT macros need a function that
  // returns void. The caller still gets an AudioData after a failed read, so tests check its size
  // before indexing into it.
  AudioData Read(const std::string& path) {
    AudioData audio;
    std::string error;
    EXPECT_TRUE(AudioFile::Read(path, audio, error)) << error;
    return audio;
  }

  TempDirectory home;
  TempDirectory work;
};

TEST_F(HostProgram, DescribeReportsWhatTheHostLearned) {
  const Outcome text = Host({"describe"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Korvel by Pellwick"), std::string::npos);
  EXPECT_NE(text.out.find("native id ZER2"), std::string::npos);

  const Outcome json = Host({"describe", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The pieces are matched as literal text, so they pin the key names, the spacing and the order
  // of fields within a parameter. The packageVersion 197120 is 0x030200, the number that a state
  // file starts with and that `state show` prints as 3.2.0.
  for (const char* expected :
       {"\"name\": \"Korvel\"", "\"manufacturer\": \"Pellwick\"", "\"category\": 1",
        "\"manufacturerId\": \"Pwck\"", "\"productId\": \"Korv\"", "\"packageVersion\": 197120",
        "\"inputStemFormat\": 65538", "\"nativeId\": \"DOR1\"", "\"audioSuiteId\": \"ROR2\"",
        "{\"id\": \"\", \"name\": \"Master Bypass\", \"type\": \"discrete\"",
        "{\"id\": \"4\", \"name\": \"Mid Freq\", \"type\": \"continuous\", \"valueType\": "
        "\"double\", \"min\": 0.3, \"max\": 8, \"default\": 4.1, \"steps\": 128, \"label\": "
        "\"kHz\"}"}) {
    EXPECT_NE(json.out.find(expected), std::string::npos) << expected;
  }
  // The comma ends the number, so that a latency of 2 would not match one of 20.
  const std::string latency = "\"latency\": " + std::to_string(Korvel::kLatencySamples) + ",";
  EXPECT_NE(json.out.find(latency), std::string::npos) << json.out;
}

TEST_F(HostProgram, RenderWritesFloatAudioOfTheSameShapeChangedByTheSettings) {
  for (const int channels : {1, 2}) {
    const std::string in = Tone("in" + std::to_string(channels) + ".wav", channels);
    const std::string out = Path("out" + std::to_string(channels) + ".wav");
    // One parameter is named without regard to case and the other by its number. The 4410 frames
    // do not divide by the block size: 13 blocks of 333 make 4329, which leaves a last block of
    // 81.
    const Outcome run =
        Host({"render", in, out, "--set", "drive=9", "--set", "8=200", "--block", "333"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("rendered 4410 frames"), std::string::npos) << run.out;
    const AudioData input = Read(in);
    const AudioData output = Read(out);
    EXPECT_EQ(output.sampleRate, 44100);
    ASSERT_EQ(output.channels.size(), static_cast<std::size_t>(channels));
    ASSERT_EQ(output.Frames(), 4410);
    // Output sample i is set against input sample i - 2, so audio that was merely delayed by two
    // samples would add up to 0. Over 4408 samples a sum above 10 is a mean change of more than
    // about 0.0023.
    double difference = 0.0;
    for (std::size_t i = 2; i < 4410; ++i)
      difference += std::abs(output.channels[0][i] - input.channels[0][i - 2]);
    EXPECT_GT(difference, 10.0);
  }
}

TEST_F(HostProgram, MasterBypassRenderIsTheInputDelayedByTheLatency) {
  const std::string in = Tone("in.wav", 2);
  const std::string out = Path("out.wav");
  // The option and the host parameter by name do the same.
  for (const std::vector<std::string>& bypass :
       {std::vector<std::string>{"--master-bypass"},
        std::vector<std::string>{"--set", "master bypass=on"}}) {
    // Drive at the top of its range would change the audio plainly, so equal samples below show
    // that the bypass overrides it.
    std::vector<std::string> args{"render", in, out, "--set", "Drive=12", "--quiet"};
    args.insert(args.end(), bypass.begin(), bypass.end());
    const Outcome run = Host(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty()) << "--quiet drops the summary";
    const AudioData input = Read(in);
    const AudioData output = Read(out);
    // The samples must be equal bit for bit, not merely close. The comparison starts at the
    // latency, since output before that has no input sample to match, and ASSERT stops at the
    // first difference instead of reporting thousands.
    constexpr std::size_t kLatency = Korvel::kLatencySamples;
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = kLatency; i < 4410; ++i)
        ASSERT_EQ(output.channels[c][i], input.channels[c][i - kLatency]) << c << " " << i;
  }
}

TEST_F(HostProgram, StateSavedShownAndLoadedRoundTrips) {
  const std::string in = Tone("in.wav", 2);
  const std::string state = Path("state.korv");
  // Mid Freq is given in kHz, and 0.7 has to come back below as 700 Hz. Soft Tran is left alone,
  // so that an untouched parameter is seen in the state as well.
  Outcome run = Host({"render", in, Path("a.wav"), "--set", "Drive=3.5", "--set", "Phase=on",
                      "--set", "Mid Freq=0.7", "--save-state", state});
  ASSERT_EQ(run.status, 0) << run.err;

  run = Host({"state", "show", state});
  ASSERT_EQ(run.status, 0) << run.err;
  // The padding between name and value is part of the match, so these strings also fix the column
  // the values start in.
  for (const char* line :
       {"version: 3.2.0", "preset: Default", "editor scale: 1.00", "Drive                3.5 dB\n",
        "Phase                on", "Mid Freq             700 Hz\n", "Soft Tran            0.0\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

  // Loading the state and saving it again gives the same bytes; the audio matches too.
  const std::string again = Path("again.korv");
  run = Host({"render", in, Path("b.wav"), "--load-state", state, "--save-state", again});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(again), Slurp(state));
  // The second render got its settings from the state alone, with no --set, so equal samples show
  // that the state carries everything the first render used.
  const AudioData a = Read(Path("a.wav"));
  const AudioData b = Read(Path("b.wav"));
  EXPECT_EQ(a.channels, b.channels);
}

TEST_F(HostProgram, StateShowKeepsForeignNamesOnOneLineAndShowsValuesAsStored) {
  // Version, name length, a name with a line feed, an escape sequence and a NUL.
  const std::string name("Warm\n\x1b[2J\0x", 11);
  // The layout is 4 bytes of version, 4 of name length, the name, then doubles. Here that is 00 02
  // 03 00, 0B 00 00 00, 11 bytes of name and three doubles, 43 bytes in all.
  std::string chunk(8, '\0'); // 0x030200 and the length, little-endian
  chunk[1] = 0x02;
  chunk[2] = 0x03;
  chunk[4] = static_cast<char>(name.size());
  chunk += name;
  // The scale, then Drive as NaN and Low Shelf Freq far above its range.
  for (const double v : {1.0, std::nan(""), 1e300})
    chunk.append(reinterpret_cast<const char*>(&v), sizeof v);
  std::ofstream(Path("foreign.korv"), std::ios::binary) << chunk;

  const Outcome run = Host({"state", "show", Path("foreign.korv")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Control bytes are printed as \x and two hex digits, so a name read from a file can neither
  // break the line nor send a command to the terminal.
  EXPECT_NE(run.out.find("preset: Warm\\x0A\\x1B[2J\\x00x\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Drive                nan (not a value)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Low Shelf Freq       300 Hz\n"), std::string::npos) << run.out;
  // Only Drive and Low Shelf Freq follow the scale, hence 2 of 16. Showing such a state still
  // succeeds with a note, whereas `--load-state` turns a shortened one down, as the failure cases
  // further on check.
  EXPECT_NE(
      run.out.find("holds 2 of the 16 parameter values; the plug-in refuses a state cut short"),
      std::string::npos)
      << run.out;
}

TEST_F(HostProgram, PresetsAreSavedListedShownAndApplied) {
  Outcome run = Host({"presets", "save", "Bright", "--set", "High Shelf Gain=5", "--set",
                      "Output=-3", "--set", "Mid Freq=0.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Host({"presets", "list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Bright\nDefault\n");
  run = Host({"presets", "show", "Bright"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each value as the plug-in shows it: its own precision, and its unit for that value.
  EXPECT_NE(run.out.find("High Shelf Gain      5.0 dB\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Output               -3.0 dB\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Mid Freq             500 Hz\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("High Shelf Freq      11.0 kHz\n"), std::string::npos) << run.out;

  const std::string state = Path("state.korv");
  run = Host({"render", Tone("in.wav", 1), Path("out.wav"), "--preset", "Bright", "--set",
              "Output=-1", "--save-state", state});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Host({"state", "show", state});
  EXPECT_NE(run.out.find("High Shelf Gain      5.0 dB\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Output               -1.0 dB\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Mid Freq             500 Hz\n"), std::string::npos) << run.out;

  // A hand-edited file that holds only a name reads as the presets manager reads it: every value
  // it lacks is 0, the bottom of each parameter's range.
  std::ofstream(home.Path() / "Documents/Pellwick/Korvel/presets/Thin.pwp") << "Thin,";
  run = Host({"presets", "show", "Thin"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Drive                -12.0 dB\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Mid Freq             300 Hz\n"), std::string::npos) << run.out;
  run = Host(
      {"render", Tone("in.wav", 1), Path("thin.wav"), "--preset", "Thin", "--save-state", state});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Host({"state", "show", state});
  EXPECT_NE(run.out.find("High Pass Freq       5 Hz\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Output               -12.0 dB\n"), std::string::npos) << run.out;

  // Names a preset file cannot hold are refused with the editor's words; a control character is
  // shown escaped.
  const struct {
    const char* name;
    const char* message;
  } refused[] = {
      {"Warm\x1b[1m", "\"Warm\\x1B[1m\" cannot be a preset name: it holds a control character"},
      {"Warm, bright", "\"Warm, bright\" cannot be a preset name: it holds a comma"},
      {"a\nb", "cannot be a preset name: it holds a line break"},
      {"../escape", "cannot be a preset name: it holds a slash"},
      {"..", "\"..\" cannot be a preset name: it names a folder"},
      {"", "\"\" cannot be a preset name: it is empty"},
      {"Default", "the preset \"Default\" cannot be overwritten"},
  };
  for (const auto& r : refused) {
    run = Host({"presets", "save", r.name});
    EXPECT_EQ(run.status, 1) << r.name;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
  // A file whose values cannot all be read (here a comma inside the name moved them on) is not
  // loaded.
  std::ofstream(home.Path() / "Documents/Pellwick/Korvel/presets/Shifted.pwp")
      << "Warm, bright,unused,unused,0.5,0.5,";
  run = Host({"presets", "show", "Shifted"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot read the preset \"Shifted\": its field 4 is not a number"),
            std::string::npos)
      << run.err;
  run = Host({"presets", "show", "Missing"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the presets are: Bright, Default"), std::string::npos) << run.err;
}

// The preset's name goes into the plug-in's state with its values, and a state whose preset
// has no file here (a session from another machine) keeps that name when it is saved again.
TEST_F(HostProgram, APresetsNameTravelsWithTheStateAlsoWhereItsFileIsMissing) {
  ASSERT_EQ(Host({"presets", "save", "Zed", "--set", "Drive=4"}).status, 0);
  const std::string in = Tone("in.wav", 2);
  Outcome run =
      Host({"render", in, Path("a.wav"), "--preset", "Zed", "--save-state", Path("s.korv")});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Host({"state", "show", Path("s.korv")});
  EXPECT_NE(run.out.find("preset: Zed\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Drive                4.0 dB\n"), std::string::npos) << run.out;

  fs::remove(home.Path() / "Documents/Pellwick/Korvel/presets/Zed.pwp");
  run = Host({"render", in, Path("b.wav"), "--load-state", Path("s.korv"), "--save-state",
              Path("t.korv")});
  ASSERT_EQ(run.status, 0) << run.err;
  run = Host({"state", "show", Path("t.korv")});
  EXPECT_NE(run.out.find("preset: Zed\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Drive                4.0 dB\n"), std::string::npos) << run.out;
}

// A state saved over the input (or any other name of it) would replace the audio with 151 bytes:
// refused before anything is opened, and the input stays as it was.
TEST_F(HostProgram, SavingTheStateOverTheInputIsAUsageErrorAndKeepsTheInput) {
  const std::string in = Tone("in.wav", 2);
  const std::string before = Slurp(in);
  fs::create_directory(Path("sub"));
  fs::create_symlink("in.wav", Path("link.wav"));
  fs::create_hard_link(in, Path("hard.wav"));
  for (const std::string& alias : {in, Path("sub/../in.wav"), Path("link.wav"), Path("hard.wav")}) {
    const Outcome run = Host({"render", in, Path("out.wav"), "--save-state", alias});
    EXPECT_EQ(run.status, 2) << alias;
    EXPECT_NE(run.err.find("--save-state names the input"), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(in), before) << alias;
    EXPECT_FALSE(fs::exists(Path("out.wav"))) << alias;
  }
  // The link and the hard link name the input too when they are the one given as IN.
  EXPECT_EQ(Host({"render", Path("link.wav"), Path("out.wav"), "--save-state", in}).status, 2);
  EXPECT_EQ(Host({"render", Path("hard.wav"), Path("out.wav"), "--save-state", in}).status, 2);
  EXPECT_EQ(Slurp(in), before);
}

// The module driven in this process as korvel-host drives it: `automate` is called before each
// block with the block's first frame and may send host automation values.
using Automation = std::function<void(PluginInstance&, long long start)>;
std::vector<std::vector<float>> RenderThroughModule(const AudioData& input, int block,
                                                    const Automation& automate) {
  korvel::test::TemporaryHome home;
  std::string error;
  auto module = korvel::test::LoadKorvelModule(error);
  EXPECT_TRUE(module) << error;
  if (!module) return {};
  auto instance = PluginInstance::Create(*module, static_cast<int>(input.channels.size()),
                                         input.sampleRate, error);
  EXPECT_TRUE(instance) << error;
  if (!instance) return {};
  return korvel::test::RenderInBlocks(
      input.channels, block,
      [&](long long start, const float* const* in, float* const* out, int frames) {
        automate(*instance, start);
        instance->Render(in, out, frames);
      });
}

// Sets `name` to `real` in its units, as korvel-host sends a lane's value: only when it changed.
void SendReal(PluginInstance& instance, const char* name, double real) {
  const PluginInstance::Parameter* p = instance.FindParameter(name);
  double normalized = 0.0;
  ASSERT_TRUE(p && instance.NormalizedFromReal(*p, real, normalized)) << name;
  if (instance.Normalized(*p) != normalized) instance.SetNormalized(*p, normalized);
}

// Lanes reach the plug-in as a host plays automation: the value at each block's start through
// the host's parameter path. A step lane at --block 1 is a render split at the step's frame with
// the new value set there; a ramp lane holds before its first point and after its last.
TEST_F(HostProgram, AutomationLanesPlayAsAHostPlaysThem) {
  const std::string in = Tone("in.wav", 2, 8820);
  const AudioData input = Read(in);
  Outcome run = Host({"render", in, Path("step.wav"), "--block", "1", "--quiet", "--automate",
                      "DRIVE=0:0,0.1:0,0.1:6"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto expected = RenderThroughModule(input, 1, [](PluginInstance& instance, long long start) {
    if (start == 0) SendReal(instance, "Drive", 0.0);
    if (start == 4410) SendReal(instance, "Drive", 6.0);
  });
  EXPECT_EQ(Read(Path("step.wav")).channels, expected);

  run = Host({"render", in, Path("ramp.wav"), "--block", "64", "--quiet", "--automate",
              "output=0.05:-12,0.1:0,0.1:12", "--automate", "5=0:-6"});
  ASSERT_EQ(run.status, 0) << run.err;
  expected = RenderThroughModule(input, 64, [](PluginInstance& instance, long long start) {
    const double t = static_cast<double>(start) / 44100;
    SendReal(instance, "Mid Gain", -6.0);
    SendReal(instance, "Output",
             t < 0.05  ? -12.0
             : t < 0.1 ? -12.0 + 12.0 * (t - 0.05) / (0.1 - 0.05)
                       : 12.0);
  });
  const AudioData ramp = Read(Path("ramp.wav"));
  EXPECT_EQ(ramp.channels, expected);
  const auto peak = [&](std::size_t from, std::size_t to) {
    float largest = 0.0f;
    for (std::size_t i = from; i < to; ++i)
      largest = std::max(largest, std::abs(ramp.channels[0][i]));
    return largest;
  };
  EXPECT_GT(peak(5000, 8820), 10.0f * peak(0, 2000)) << "+12 dB at the end, -12 dB at the start";

  // "Master Bypass" names the host's bypass; on from the first block, the output is the input
  // delayed by the latency from the first sample.
  run = Host({"render", in, Path("bypass.wav"), "--quiet", "--automate", "Master Bypass=0:on"});
  ASSERT_EQ(run.status, 0) << run.err;
  const AudioData bypassed = Read(Path("bypass.wav"));
  constexpr std::size_t kLatency = Korvel::kLatencySamples;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = kLatency; i < 8820; ++i)
      ASSERT_EQ(bypassed.channels[c][i], input.channels[c][i - kLatency]) << c << " " << i;
}

// Seeded noise at `db` dBFS, the same on both channels, written as a 44.1 kHz float WAV.
std::string WriteNoise(const std::string& path, int frames, double db) {
  AudioData audio;
  audio.sampleRate = 44100;
  std::vector<float> noise(static_cast<std::size_t>(frames));
  std::uint32_t seed = 7u;
  for (float& x : noise) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(std::pow(10.0, db / 20.0) *
                           (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
  }
  audio.channels.assign(2, noise);
  std::string error;
  EXPECT_TRUE(AudioFile::WriteFloatWav(path, audio, error)) << error;
  return path;
}

float PeakFrom(const AudioData& audio, std::size_t from) {
  float peak = 0.0f;
  for (const auto& channel : audio.channels)
    for (std::size_t i = from; i < channel.size(); ++i)
      peak = std::max(peak, std::abs(channel[i]));
  return peak;
}

// The engine alone, fresh, with the values of a saved state set before its first sample: what a
// render whose settings never moved must give, bit for bit.
std::vector<std::vector<float>> FreshEngineRender(const AudioData& input,
                                                  const std::string& statePath) {
  std::ifstream file(statePath, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
  KorvelState state;
  std::string error;
  EXPECT_TRUE(KorvelState::Decode(bytes, state, error)) << error;
  EqEngine engine(input.sampleRate);
  for (std::size_t i = 0; i < state.values.size(); ++i)
    ApplyKorvelParameter(engine, static_cast<int>(i), state.values[i]);
  const std::size_t frames = static_cast<std::size_t>(input.Frames());
  std::vector<double> left(input.channels[0].begin(), input.channels[0].end());
  std::vector<double> right(input.channels[1].begin(), input.channels[1].end());
  const double* ins[] = {left.data(), right.data()};
  double* outs[] = {left.data(), right.data()};
  engine.ProcessStereo(ins, outs, static_cast<int>(frames));
  return {std::vector<float>(left.begin(), left.end()),
          std::vector<float>(right.begin(), right.end())};
}

// Values given before the audio (--set, a user preset, a loaded state) are where the render
// starts, not where it glides to: each render equals the bare engine set to the values the
// plug-in saved, from its first sample and in any block size.
TEST_F(HostProgram, SettingsGivenBeforeTheAudioAreHeardFromTheFirstSampleWithNoRamp) {
  const std::string in = WriteNoise(Path("in.wav"), 8820, -6.0);
  const AudioData input = Read(in);
  const std::vector<std::string> settings = {
      "Drive=4",       "Low Shelf Gain=7",  "Mid Freq=0.7",
      "Mid Gain=-5",   "High Shelf Gain=3", "High Pass Freq=60",
      "Soft Tran=0.6", "Phase=on",          "High Shelf bypass=on",
      "Output=2"};
  std::vector<std::string> set = {"render",  in,   Path("set.wav"), "--quiet",
                                  "--block", "64", "--save-state",  Path("set.korv")};
  std::vector<std::string> save = {"presets", "save", "Still"};
  for (const std::string& s : settings)
    for (std::vector<std::string>* args : {&set, &save}) {
      args->push_back("--set");
      args->push_back(s);
    }
  ASSERT_EQ(Host(set).status, 0);
  ASSERT_EQ(Host(save).status, 0);
  ASSERT_EQ(Host({"render", in, Path("preset.wav"), "--quiet", "--preset", "Still", "--save-state",
                  Path("preset.korv")})
                .status,
            0);
  ASSERT_EQ(Host({"render", in, Path("state.wav"), "--quiet", "--block", "1", "--load-state",
                  Path("set.korv")})
                .status,
            0);
  const auto expected = FreshEngineRender(input, Path("set.korv"));
  EXPECT_EQ(Read(Path("set.wav")).channels, expected) << "--set";
  EXPECT_EQ(Read(Path("state.wav")).channels, expected) << "--load-state";
  EXPECT_EQ(Read(Path("preset.wav")).channels, FreshEngineRender(input, Path("preset.korv")))
      << "--preset";
  EXPECT_GT(std::abs(expected[0][100] - input.channels[0][100 - Korvel::kLatencySamples]), 1e-3f)
      << "the settings must be heard in the first block";
}

// The High Pass knob turned down from 1000 to 5 Hz as a lane at --block 512, stepped and over
// 25 ms, on noise at -24 dBFS: the output peaks no higher than 1 dB above the louder of the two
// static renders (the direct-form filters peaked 18.5 dB above them for the step, 21.2 dB for the
// turn).
TEST_F(HostProgram, AnAutomatedHighPassStaysWithinADecibelOfItsStaticRenders) {
  const std::string in = WriteNoise(Path("in.wav"), 17640, -24.0);
  const std::size_t skip = 882; // the filters' start from silence
  float louder = 0.0f;
  for (const char* hz : {"1000", "5"}) {
    const std::string out = Path(std::string("still") + hz + ".wav");
    ASSERT_EQ(
        Host({"render", in, out, "--quiet", "--set", std::string("High Pass Freq=") + hz}).status,
        0);
    louder = std::max(louder, PeakFrom(Read(out), skip));
  }
  for (const char* lane : {"High Pass Freq=0.1:1000,0.1:5", "High Pass Freq=0.1:1000,0.125:5"}) {
    const Outcome run =
        Host({"render", in, Path("moved.wav"), "--quiet", "--block", "512", "--automate", lane});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LE(20.0 * std::log10(PeakFrom(Read(Path("moved.wav")), skip) / louder), 1.0) << lane;
  }
}

TEST_F(HostProgram, BadAutomationLanesAreUsageErrorsNamingTheLane) {
  const std::string in = Tone("in.wav", 2);
  const std::string out = Path("out.wav");
  const struct {
    std::vector<std::string> lanes;
    const char* message;
  } cases[] = {
      {{"Loudness=0:1"}, "--automate \"Loudness=0:1\": unknown parameter \"Loudness\""},
      {{"Drive=0:13"}, "--automate \"Drive=0:13\": Drive takes -12 to 12 dB, not 13"},
      {{"Phase=0:off,1:maybe"}, "--automate \"Phase=0:off,1:maybe\": \"maybe\" is not a value"},
      {{"Drive=0:1,0.2:2,0.1:3"}, "--automate \"Drive=0:1,0.2:2,0.1:3\": the times must increase"},
      {{"Drive=0:1,0.1:2,0.1:3,0.1:4"}, "\"Drive=0:1,0.1:2,0.1:3,0.1:4\": the times must increase"},
      {{"Drive=-1:0"}, "--automate \"Drive=-1:0\": \"-1:0\" is no point T:V"},
      {{"Drive=0:1,"}, "--automate \"Drive=0:1,\": \"\" is no point T:V"},
      {{"Drive"}, "--automate \"Drive\": give NAME=T:V"},
      {{"Drive=0:1", "drive=1:2"}, "--automate \"drive=1:2\": Drive has a lane already"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"render", in, out};
    for (const std::string& lane : c.lanes) {
      args.push_back("--automate");
      args.push_back(lane);
    }
    const Outcome run = Host(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.message;
  }
  for (const auto& entry : fs::directory_iterator(work.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
}

TEST_F(HostProgram, FailuresAreOneLineMessagesAndLeaveNoOutput) {
  const std::string in = Tone("in.wav", 2);
  const std::string out = Path("out.wav");
  // States that cannot be read whole: empty, cut at 33 bytes (inside the parameter block), a WAV
  // file; files that are no state at all: a FIFO nobody writes, a device, a sparse file larger
  // than any state.
  std::ofstream(Path("empty.korv")).flush();
  // A successful render supplies a complete state to cut. The folder must hold no out.wav yet, so
  // the audio goes to another name and is removed.
  ASSERT_EQ(Host({"render", in, Path("x.wav"), "--save-state", Path("whole.korv")}).status, 0);
  // A whole state is 8 bytes of version and length, 7 of "Default", 8 of scale and 16 values of 8
  // bytes, 151 in all. At 33 bytes the first value is complete and the second has 2 of its 8
  // bytes.
  std::ofstream(Path("cut.korv"), std::ios::binary) << Slurp(Path("whole.korv")).substr(0, 33);
  fs::remove(Path("x.wav"));
  ASSERT_EQ(mkfifo(Path("fifo.korv").c_str(), 0666), 0);
  std::ofstream(Path("huge.korv")).flush();
  // Growing an empty file sets its size to 17 MiB without writing that much data.
  fs::resize_file(Path("huge.korv"), 17 << 20);
  // The path sub/../out.wav resolves only if `sub` exists. Together with the link below it names
  // the output in ways that differ as text, and this must be noticed even though out.wav itself
  // does not exist yet.
  fs::create_directory(Path("sub"));
  fs::create_symlink("out.wav", Path("alias.wav"));
  // Status 2 is for a command line that is malformed or contradicts itself, and 1 for a
  // well-formed request that fails on a file, a value or the plug-in. The Tone calls run while the
  // table is built, so their input files exist before the first case does.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"render", Path("missing.wav"), out}, 1, "cannot read"},
      {{"render", Tone("three.wav", 3), out}, 1, "Korvel takes mono or stereo input"},
      {{"render", Tone("slow.wav", 2, 110, 11), out},
       1,
       "slow.wav is at 11 Hz: Korvel needs a sample rate of at least 12 Hz"},
      {{"render", in, out, "--set", "Loudness=3"}, 1, "the parameters are: Drive, Low Shelf Freq"},
      {{"render", in, out, "--set", "Drive=13"}, 1, "Drive takes -12 to 12 dB, not 13"},
      {{"render", in, out, "--set", "Phase=maybe"}, 1, "use on or off"},
      {{"render", in, out, "--set", "Phase=0.5"}, 1, "use on or off"},
      {{"render", in, out, "--set", "Drive=loud"}, 1, "\"loud\" is not a number of dB for Drive"},
      {{"render", in, out, "--set", "17=1"}, 1, "unknown parameter"},
      {{"render", in, out, "--preset", "Nope"}, 1, "no user preset named"},
      {{"render", in, out, "--load-state", Path("none.korv")}, 1, "cannot read"},
      {{"render", in, out, "--load-state", Path("empty.korv")}, 1, "is not a Korvel state"},
      {{"render", in, out, "--load-state", Path("cut.korv")}, 1, "is not a Korvel state"},
      {{"render", in, out, "--load-state", in}, 1, "is not a Korvel state"},
      {{"render", in, out, "--load-state", Path("fifo.korv")}, 1, "not a regular file"},
      {{"render", in, out, "--load-state", "/dev/zero"}, 1, "not a regular file"},
      {{"render", work.Path().string(), out}, 1, "is a folder"},
      {{"render", in, out, "--save-state", out}, 2, "--save-state names the output"},
      {{"render", in, out, "--save-state", Path("sub/../out.wav")}, 2, "names the output"},
      {{"render", in, out, "--save-state", Path("alias.wav")}, 2, "names the output"},
      {{"render", in}, 2, "input file and an output file"},
      {{"render", in, out, "--block", "0"}, 2, "--block takes"},
      {{"render", in, out, "--set", "Drive"}, 2, "--set takes NAME=VALUE"},
      {{"render", in, out, "--frobnicate"}, 2, "does not know the option"},
      {{"render", in, Path("no-such-folder/out.wav")}, 1, "cannot write"},
      {{"render", in, out, "--save-state", Path("no-such-folder/state.korv")}, 1, "cannot write"},
      {{"state", "show", in}, 1, "not a Korvel state"},
      {{"state", "show", work.Path().string()}, 1, "is a folder"},
      {{"state", "show", "/dev/zero"}, 1, "not a regular file"},
      {{"state", "show", Path("fifo.korv")}, 1, "not a regular file"},
      {{"state", "show", Path("huge.korv")}, 1, "larger than"},
      {{"explode"}, 2, "unknown command"},
      {{}, 2, "no command"},
  };
  for (const auto& c : cases) {
    // Each case must give its status and exactly one line of error text. The output is looked for
    // after every run, so a file left behind is reported with the case that made it.
    const Outcome run = Host(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.message;
  }
  // Nothing half-written beside the output either.
  for (const auto& entry : fs::directory_iterator(work.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);

  // A failed render keeps an existing output file as it was, also when the state is to go into
  // the same file.
  std::ofstream(out) << "keep me";
  // Drive ends at 12, so this fails on the value, while the next run fails on the command line;
  // neither may touch the file.
  EXPECT_EQ(Host({"render", in, out, "--set", "Drive=99"}).status, 1);
  EXPECT_EQ(Host({"render", in, out, "--save-state", Path("sub/../out.wav")}).status, 2);
  EXPECT_EQ(Slurp(out), "keep me");
}

TEST_F(HostProgram, RenderWritesIntoDevicesAndSaysWhenTheInputIsCutShort) {
  const std::string in = Tone("in.wav", 2);
  // The device has to be written into directly. Replacing it by a finished file would also exit
  // with 0, which is why its type is checked afterwards.
  const fs::path null = korvel::test::MemoryDevice(work.Path(), "null", 3);
  Outcome run = Host({"render", in, null.string(), "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_character_file(null));

  const fs::path full = korvel::test::MemoryDevice(work.Path(), "full", 7);
  // Every write to this device fails as if the disk were full. The error must still be printed,
  // since --quiet drops only the summary.
  run = Host({"render", in, full.string(), "--quiet"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_character_file(full));

  // Names up to the longest a folder takes, for the audio and the state alike.
  for (const std::size_t length : {237u, 250u, 255u}) {
    // The extension is taken off the length, so both names are exactly `length` bytes: for 255
    // that is 251 letters and .wav, or 250 letters and .korv.
    const std::string audio = Path(std::string(length - 4, 'a') + ".wav");
    const std::string state = Path(std::string(length - 5, 's') + ".korv");
    run = Host({"render", in, audio, "--save-state", state, "--quiet"});
    EXPECT_EQ(run.status, 0) << length << ": " << run.err;
    EXPECT_EQ(Read(audio).Frames(), 4410) << length;
    EXPECT_TRUE(fs::is_regular_file(state)) << length;
  }

  // A WAV whose header announces more frames than the file holds: 1000 frames of 8 bytes cut.
  const std::string whole = Slurp(in);
  // 8000 bytes are 1000 frames of two 4-byte samples, cut from the end, so the header still says
  // 4410 while 3410 remain. The render goes through with a warning and status 0.
  std::ofstream(Path("cut.wav"), std::ios::binary) << whole.substr(0, whole.size() - 8000);
  run = Host({"render", Path("cut.wav"), Path("out.wav"), "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("cut.wav announces 4410 frames but holds 3410"), std::string::npos)
      << run.err;
  EXPECT_EQ(Read(Path("out.wav")).Frames(), 3410);
  // With the complete input there must be no warning. This run also replaces the out.wav of the
  // run before.
  run = Host({"render", in, Path("out.wav"), "--quiet"});
  EXPECT_EQ(run.err.find("announces"), std::string::npos) << run.err;
}

// korvel-host lists presets as the plug-in does: regular files and links to them, never a FIFO
// or a device. A state that names a FIFO renders without waiting on it.
TEST_F(HostProgram, PresetsListAgreesWithThePlugInOnOddEntries) {
  ASSERT_EQ(Host({"presets", "save", "Bright", "--set", "Drive=6"}).status, 0);
  const fs::path folder = home.Path() / "Documents/Pellwick/Korvel/presets";
  fs::create_symlink("Bright.pwp", folder / "Link.pwp");
  fs::create_symlink("/dev/zero", folder / "Zero.pwp");
  fs::create_directory(folder / "Dir.pwp");
  ASSERT_EQ(mkfifo((folder / "AAA.pwp").c_str(), 0666), 0);

  Outcome run = Host({"presets", "list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Bright\nDefault\nLink\n");
  // The link reads as the file it leads to.
  run = Host({"presets", "show", "Link"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Host({"presets", "show", "Bright"}).out);
  EXPECT_EQ(Host({"presets", "show", "AAA"}).status, 1);
  EXPECT_EQ(Host({"presets", "save", "AAA"}).status, 1);
  EXPECT_TRUE(fs::is_fifo(folder / "AAA.pwp"));

  // A state naming "AAA": version, name length 3, the name, the scale and 16 values.
  const std::string in = Tone("in.wav", 1);
  ASSERT_EQ(Host({"render", in, Path("a.wav"), "--save-state", Path("s.korv")}).status, 0);
  std::string state = Slurp(Path("s.korv"));
  state.replace(4, 11, std::string("\x03\0\0\0AAA", 7));
  std::ofstream(Path("aaa.korv"), std::ios::binary) << state;
  run = Host({"render", in, Path("b.wav"), "--load-state", Path("aaa.korv"), "--save-state",
              Path("again.korv")});
  EXPECT_EQ(run.status, 0) << run.err;
  // Nothing was read from the FIFO, and the state's name stays the current one.
  EXPECT_EQ(Slurp(Path("again.korv")).substr(4, 7), std::string("\x03\0\0\0AAA", 7));
}

// Every signal that ends the program by default, from a terminal, the system, a closed pipe, a
// timer or a limit: the hidden partial outputs go with the program, which still ends by that
// signal. (SIGKILL cannot be caught: it leaves them.)
TEST_F(HostProgram, ARenderEndedBySignalLeavesNoFiles) {
  // A minute of audio in blocks of one frame renders for long enough to be stopped midway.
  const std::string in = Tone("long.wav", 2, 44100 * 60);
  const std::string out = Path("out.wav");
  const std::string state = Path("state.korv");
  auto partialFiles = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(work.Path()))
      count += entry.path().filename().string().find(".partial") != std::string::npos;
    return count;
  };
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The signals that end a program with a core dump must not write one here.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      setenv("HOME", home.Path().c_str(), 1);
      execl(KORVEL_HOST_PATH, KORVEL_HOST_PATH, "--module", KORVEL_MODULE_PATH, "render",
            in.c_str(), out.c_str(), "--block", "1", "--save-state", state.c_str(), "--quiet",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait for both hidden outputs to exist, then stop the program.
    int status = 0;
    bool ended = false;
    for (int wait = 0; wait < 4000 && partialFiles() < 2 && !ended; ++wait) {
      ended = waitpid(child, &status, WNOHANG) == child;
      usleep(5000);
    }
    ASSERT_FALSE(ended) << "the render ended before it could be stopped";
    ASSERT_EQ(partialFiles(), 2);
    kill(child, signal);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(partialFiles(), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(state));
  }
}

TEST_F(HostProgram, AModuleThatCannotBeLoadedIsReported) {
  // Built by hand because Host passes the real module in every call.
  const std::string command = Quote(KORVEL_HOST_PATH) + " --module " + Quote(Path("none")) +
                              " describe 2>" + Quote(Path("err"));
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(Slurp(Path("err")).find("cannot load the plug-in module"), std::string::npos);
}

TEST_F(HostProgram, ThePlugInsOwnMessagesStayOutOfTheResults) {
  // A home that is a file: the plug-in's presets manager cannot make its folder and says so on
  // standard output, which must not end up inside the JSON.
  std::ofstream(Path("not-a-folder")) << "x";
  // Built by hand because Host sets HOME to a proper folder. No folder can be made below a regular
  // file, which forces the plug-in's error message.
  const std::string command = "env -u XDG_CONFIG_HOME HOME=" + Quote(Path("not-a-folder")) + " " +
                              Quote(KORVEL_HOST_PATH) + " --module " + Quote(KORVEL_MODULE_PATH) +
                              " describe --json >" + Quote(Path("out")) + " 2>" +
                              Quote(Path("err"));
  const int raw = std::system(command.c_str());
  ASSERT_EQ(WEXITSTATUS(raw), 0) << Slurp(Path("err"));
  const std::string out = Slurp(Path("out"));
  // The JSON has to start at the first byte, so a message printed before it would show. The
  // message is not dropped either: it must turn up on standard error.
  EXPECT_EQ(out.rfind("{\n", 0), 0u) << out.substr(0, 80);
  EXPECT_EQ(out.find("Error"), std::string::npos);
  EXPECT_NE(Slurp(Path("err")).find("Error: creating preset folder"), std::string::npos);
}

TEST_F(HostProgram, EditorScreenshotHasTheEditorsSizeAtEachDensity) {
  // The size is checked twice at each density, in the text the program prints and in the picture
  // itself.
  for (const auto& c : korvel::test::kEditorSizes) {
    const std::string png = Path("editor" + std::to_string(c.dpi) + ".png");
    const Outcome run = Host({"editor", "--screenshot", png, "--dpi", std::to_string(c.dpi)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("editor " + std::to_string(c.width) + "x" + std::to_string(c.height)),
              std::string::npos)
        << run.out;
    // cairo returns a surface object even when reading fails and keeps the error in its status, so
    // that is checked before the size.
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << c.dpi;
    EXPECT_EQ(cairo_image_surface_get_width(image), c.width) << c.dpi;
    EXPECT_EQ(cairo_image_surface_get_height(image), c.height) << c.dpi;
    cairo_surface_destroy(image);
  }
}

TEST_F(HostProgram, EditorActionsMoveParametersAndTheFinalValuesArePrinted) {
  // Drag Soft Tran's knob up.
  const Outcome run = Host(
      {"editor", "--screenshot", Path("e.png"), "--set", "Output=-2", "--drag", "696,68,0,-40"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Output               -2.0 dB\n"), std::string::npos) << run.out;
  // These two checks belong together: the line must be there, and it must no longer show 0.0.
  // Without the second, a missing line would pass as a moved knob.
  EXPECT_EQ(run.out.find("Soft Tran            0.0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Soft Tran"), std::string::npos) << run.out;
  // Thirty notches of the wheel are thirty steps of a hundredth; ten back leave twenty (the
  // plug-in shows Soft Tran with one decimal).
  const Outcome wheel = Host(
      {"editor", "--screenshot", Path("w.png"), "--wheel", "696,68,30", "--wheel", "696,68,-10"});
  ASSERT_EQ(wheel.status, 0) << wheel.err;
  EXPECT_NE(wheel.out.find("Soft Tran            0.2\n"), std::string::npos) << wheel.out;

  // Save the values from the preset bar (its save button asks for a name), then pick the new
  // preset from the bar's menu in a fresh editor: the plug-in's values come back from it.
  Outcome saved = Host({"editor", "--screenshot", Path("s.png"), "--set", "Drive=4", "--save-name",
                        "Warm", "--click", "530,171"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(Host({"presets", "list"}).out, "Default\nWarm\n");
  // --choose counts from 1. The menu entry 2 is Warm, after Default. This is a new process, so
  // Drive can be 4.0 only if the preset was read from the file.
  Outcome chosen =
      Host({"editor", "--screenshot", Path("c.png"), "--choose", "2", "--click", "380,171"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_NE(chosen.out.find("preset: Warm"), std::string::npos) << chosen.out;
  EXPECT_NE(chosen.out.find("Drive                4.0 dB\n"), std::string::npos) << chosen.out;

  // All of these are usage errors with status 2. They share one picture name, so a single check
  // after the loop shows that none of them wrote a screenshot.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } usage[] = {
      {{"editor"}, "--screenshot"},
      {{"editor", "--screenshot", Path("x.png"), "--click", "3"}, "X,Y"},
      {{"editor", "--screenshot", Path("x.png"), "--key", "Nope"}, "key name"},
      {{"editor", "--screenshot", Path("x.png"), "--choose", "0"}, "from 1"},
      {{"editor", "--screenshot", Path("x.png"), "--shift"}, "needs an action"},
      {{"editor", "--screenshot", Path("x.png"), "--dpi", "7"}, "--dpi takes"},
  };
  for (const auto& c : usage) {
    const Outcome bad = Host(c.args);
    EXPECT_EQ(bad.status, 2) << c.message;
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
  }
  EXPECT_FALSE(fs::exists(Path("x.png")));
}

TEST_F(HostProgram, HelpNamesEveryCommand) {
  // Help that was asked for is a success and goes to standard output, unlike a run without a
  // command, which ends with status 2 and a message on standard error.
  const Outcome run = Host({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* command : {"describe [--json]", "render IN OUT", "state show FILE",
                              "presets list", "presets show NAME", "presets save NAME",
                              "editor --screenshot OUT.png", "response OUT.png|OUT.svg"})
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
}

// The response command's CSV read back: frequency, magnitude and phase of the first curve, and
// of the second when there is one.
struct ResponseRows {
  std::string header;
  std::vector<ResponsePoint> first, second;
};

// Skips past the header, then turns each line into one point per curve. A file that cannot be
// opened gives no rows, so callers check the sizes or the header they get.
ResponseRows ReadResponseCsv(const std::string& path) {
  ResponseRows rows;
  std::ifstream in(path);
  std::getline(in, rows.header);
  std::string line;
  while (std::getline(in, line)) {
    ResponsePoint a, b;
    // sscanf returns how many numbers it converted: 3 for a file with one curve and 5 with a
    // comparison. The frequency column serves both curves, so it is copied to the second, and row
    // i has the same frequency in `first` and `second`.
    const int fields =
        std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf", &a.frequency, &a.magnitudeDb,
                    &a.phaseDegrees, &b.magnitudeDb, &b.phaseDegrees);
    EXPECT_TRUE(fields == 3 || fields == 5) << line;
    rows.first.push_back(a);
    if (fields == 5) {
      b.frequency = a.frequency;
      rows.second.push_back(b);
    }
  }
  return rows;
}

// A PNG's pixels as 0xRRGGBB, read with cairo.
class Picture {
public:
  explicit Picture(const std::string& path)
      : surface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface); }
  // The object owns its surface, and a copy would destroy it a second time.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool Ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  std::uint32_t At(int x, int y) const {
    // Points outside the picture read as black, which is neither of the curve colours, so callers
    // may probe beyond the edges.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    // Rows are a stride apart, which may be more than the width times 4, so the row is found in
    // bytes before it is read as 32-bit pixels. The mask then drops the top byte.
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
  }

private:
  cairo_surface_t* surface;
};

// The first curve's magnitude is the editor's orange (255, 125, 60); its phase is the same
// colour at 70 % over the black plot area, so far darker.
bool IsMagnitudeOrange(std::uint32_t rgb) {
  // The limits leave room for smoothed edges yet keep the phase curve out: at 70 % over black its
  // red is about 178, below the 225 asked for.
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return r >= 225 && g >= 95 && g <= 160 && b <= 100;
}

// The second curve is teal (47, 190, 205).
bool IsCompareTeal(std::uint32_t rgb) {
  // The red limit of 90 keeps this apart from the orange test, which needs at least 225, so no
  // pixel counts as both.
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return r <= 90 && g >= 160 && b >= 175;
}

// True when a pixel of that colour lies within two pixels above or below (x, y).
bool CurveNear(const Picture& picture, double x, double y, bool (*colour)(std::uint32_t)) {
  // The position is cut to whole pixels and the line has a width, so a column of five pixels is
  // tried. There is no such slack sideways.
  for (int dy = -2; dy <= 2; ++dy)
    if (colour(picture.At(static_cast<int>(x), static_cast<int>(y) + dy))) return true;
  return false;
}

class HostProgramResponse : public HostProgram {
protected:
  // Low and high shelves up, the mid down: the curve crosses 0 dB twice.
  const std::vector<std::string> crossing = {
      "--set", "Low Shelf Gain=10", "--set", "Mid Freq=1.5",
      "--set", "Mid Gain=-10",      "--set", "High Shelf Gain=10"};
};

TEST_F(HostProgramResponse, ThePictureDrawsTheCsvsCurves) {
  std::vector<std::string> args = {"response", Path("curve.png"), "--csv", Path("curve.csv")};
  args.insert(args.end(), crossing.begin(), crossing.end());
  for (const char* compare : {"--compare", "Mid bypass=on", "High Shelf bypass=on"})
    args.push_back(compare);
  const Outcome run = Host(args);
  ASSERT_EQ(run.status, 0) << run.err;

  const ResponseRows rows = ReadResponseCsv(Path("curve.csv"));
  EXPECT_EQ(rows.header, "frequency_hz,magnitude_db,phase_deg,compare_magnitude_db,"
                         "compare_phase_deg");
  ASSERT_EQ(rows.second.size(), rows.first.size());
  EXPECT_EQ(rows.first.front().frequency, 10.0);
  EXPECT_LT(rows.first.back().frequency, 24000.0); // the last step below Nyquist
  EXPECT_GT(rows.first.back().frequency, 23600.0);
  EXPECT_GE(static_cast<double>(rows.first.size()), 12.0 * std::log2(24000.0 / 10.0));

  const Picture picture(Path("curve.png"));
  ASSERT_TRUE(picture.Ok());
  EXPECT_EQ(picture.Width(), 1200);
  EXPECT_EQ(picture.Height(), 600);
  const auto layout = ResponsePlot::LayoutFor({{"", {}, rows.first}, {"", {}, rows.second}},
                                              picture.Width(), picture.Height());
  int checked = 0;
  for (std::size_t i = 0; i < rows.first.size(); i += 5) {
    const ResponsePoint& a = rows.first[i];
    const ResponsePoint& b = rows.second[i];
    const double x = layout.X(a.frequency);
    // The settings' box covers the upper left corner; the edges are the frame's.
    if (x < layout.left + 2 || x > layout.right - 2) continue;
    if (x < layout.left + 320 &&
        std::min(layout.Y(a.magnitudeDb), layout.Y(b.magnitudeDb)) < layout.top + 200)
      continue;
    // Where the two curves meet, the first lies under the second.
    if (std::fabs(a.magnitudeDb - b.magnitudeDb) > 1.0) {
      EXPECT_TRUE(CurveNear(picture, x, layout.Y(a.magnitudeDb), IsMagnitudeOrange))
          << a.frequency << " Hz, " << a.magnitudeDb << " dB";
    }
    EXPECT_TRUE(CurveNear(picture, x, layout.Y(b.magnitudeDb), IsCompareTeal))
        << "compare " << b.frequency << " Hz, " << b.magnitudeDb << " dB";
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

TEST_F(HostProgramResponse, TheCurveCrossesTheZeroDbLineWhereTheCsvSays) {
  std::vector<std::string> args = {"response", Path("curve.png"), "--csv", Path("curve.csv")};
  args.insert(args.end(), crossing.begin(), crossing.end());
  const Outcome run = Host(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<ResponsePoint> points = ReadResponseCsv(Path("curve.csv")).first;
  const Picture picture(Path("curve.png"));
  ASSERT_TRUE(picture.Ok());
  const auto layout = ResponsePlot::LayoutFor({{"", {}, points}}, 1200, 600);

  // Where the CSV's magnitude changes sign, interpolated on the log frequency axis.
  std::vector<double> expected;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double m0 = points[i - 1].magnitudeDb, m1 = points[i].magnitudeDb;
    // Zero counts as not negative, so a point lying exactly on 0 dB gives one crossing and not
    // two. The signs differ past this line, so the division below is never by zero.
    if ((m0 < 0) == (m1 < 0)) continue;
    const double x0 = layout.X(points[i - 1].frequency), x1 = layout.X(points[i].frequency);
    // A straight line between the two points: with m0 = 2 and m1 = -1 the crossing lies two thirds
    // of the way from x0 to x1.
    expected.push_back(x0 + (x1 - x0) * m0 / (m0 - m1));
  }
  ASSERT_EQ(expected.size(), 2u);

  // Where the magnitude's colour lies on the 0 dB grid line's row of pixels.
  std::vector<double> found;
  const int row = static_cast<int>(layout.Y(0.0));
  // -1 means that x is not inside a run of orange pixels.
  int runStart = -1;
  for (int x = static_cast<int>(layout.left) + 2; x <= static_cast<int>(layout.right) - 2; ++x) {
    const bool orange = IsMagnitudeOrange(picture.At(x, row));
    if (orange && runStart < 0) runStart = x;
    if (!orange && runStart >= 0) {
      // Here x is the first pixel after the run, so this is its middle: for pixels 100 to 103 it
      // is (100 + 104) / 2 = 102.
      found.push_back((runStart + x) / 2.0);
      runStart = -1;
    }
  }
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    EXPECT_NEAR(found[i], expected[i], 3.0) << "crossing " << i;
}

// With the whole effect bypassed the plug-in passes the audio delayed by its latency: taking
// the latency the description reports out of the phase leaves 0 dB and 0 degrees everywhere.
TEST_F(HostProgramResponse, TheWholeEffectBypassedIsFlatOnceTheDescribedLatencyIsTakenOut) {
  const Outcome run = Host({"response", Path("flat.svg"), "--rate", "96000", "--set", "Bypass=on",
                            "--csv", Path("flat.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<ResponsePoint> points = ReadResponseCsv(Path("flat.csv")).first;
  ASSERT_FALSE(points.empty());
  EXPECT_GT(points.back().frequency, 47000.0);
  EXPECT_LT(points.back().frequency, 48000.0);
  for (const ResponsePoint& p : points) {
    EXPECT_NEAR(p.magnitudeDb, 0.0, 0.001) << p.frequency;
    EXPECT_NEAR(std::remainder(p.phaseDegrees, 360.0), 0.0, 0.01) << p.frequency;
  }
  // A vector picture: the text as glyph outlines, nothing rastered.
  const std::string svg = Slurp(Path("flat.svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"1200pt\" height=\"600pt\""), std::string::npos);
  EXPECT_NE(svg.find("id=\"glyph"), std::string::npos);
  EXPECT_EQ(svg.find("<image"), std::string::npos);
}

// A CSV's rows split at the commas, the header first; empty fields stay empty strings.
std::vector<std::vector<std::string>> CsvFields(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    rows.emplace_back();
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      rows.back().push_back(line.substr(start, comma - start));
    rows.back().push_back(line.substr(start));
  }
  return rows;
}

TEST_F(HostProgramResponse, HarmonicsGetColumnsAndAPanelOfTheirOwn) {
  const Outcome run = Host({"response", Path("h.png"), "--csv", Path("h.csv"), "--harmonics", "4",
                            "--level", "-6", "--set", "Drive=9"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("harmonics 2 to 4"), std::string::npos) << run.out;
  const auto rows = CsvFields(Path("h.csv"));
  ASSERT_GT(rows.size(), 200u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"frequency_hz", "magnitude_db", "phase_deg", "h2_db",
                                               "h3_db", "h4_db"}));
  const double last = std::stod(rows.back()[0]);
  std::vector<ResponsePoint> points;
  HarmonicLevels harmonics(3);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 6u) << r;
    const double f = std::stod(rows[r][0]);
    points.push_back({f, std::stod(rows[r][1]), std::stod(rows[r][2])});
    for (int k = 2; k <= 4; ++k) {
      const std::string& field = rows[r][static_cast<std::size_t>(k + 1)];
      // Only a harmonic below the last point has a value.
      EXPECT_EQ(field.empty(), k * f > last * 1.0001) << f << " Hz, harmonic " << k;
      harmonics[static_cast<std::size_t>(k - 2)].push_back(
          field.empty() ? std::numeric_limits<double>::quiet_NaN() : std::stod(field));
    }
  }

  const Picture picture(Path("h.png"));
  ASSERT_TRUE(picture.Ok());
  EXPECT_EQ(picture.Width(), ResponsePlot::kWidth);
  EXPECT_EQ(picture.Height(), ResponsePlot::kHeight + ResponsePlot::kHarmonicsHeight);
  const auto response =
      ResponsePlot::LayoutFor({{"", {}, points}}, ResponsePlot::kWidth, ResponsePlot::kHeight);
  const auto panel = ResponsePlot::HarmonicsLayoutFor(response, harmonics, ResponsePlot::kHeight,
                                                      ResponsePlot::kHarmonicsHeight);
  EXPECT_GT(panel.top, response.bottom);
  // The third harmonic, the saturation's strongest, is drawn in yellow (255, 209, 102).
  auto yellow = [](std::uint32_t rgb) {
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r >= 225 && g >= 180 && g <= 235 && b >= 70 && b <= 140;
  };
  int checked = 0;
  for (std::size_t i = 0; i < points.size(); i += 7) {
    const double level = harmonics[1][i];
    if (std::isnan(level) || level < panel.lowDb + 1 || level > panel.highDb - 1) continue;
    const double x = panel.X(points[i].frequency);
    if (x < panel.left + 2 || x > panel.right - 2) continue;
    EXPECT_TRUE(CurveNear(picture, x, panel.Y(level), yellow))
        << points[i].frequency << " Hz, " << level << " dB";
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

// The demo's settings drive the saturation branch and the transient stage; the curve is the
// linear part alone, so from point to point it bends only as the filters do, however loud.
TEST_F(HostProgramResponse, TheDemosCurveIsSmoothAtItsDrive) {
  for (const char* level : {"-30", "-6"}) {
    const Outcome run = Host(
        {"response", Path("demo.png"), "--csv", Path("demo.csv"),    "--level", level,
         "--set",    "Drive=9",        "--set", "Low Shelf Gain=6",  "--set",   "Mid Freq=2.5",
         "--set",    "Mid Gain=-6",    "--set", "High Shelf Gain=5", "--set",   "Soft Tran=0.6",
         "--set",    "Output=-4"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<ResponsePoint> points = ReadResponseCsv(Path("demo.csv")).first;
    ASSERT_GT(points.size(), 200u);
    for (std::size_t i = 1; i + 1 < points.size() && points[i].frequency <= 1000.0; ++i) {
      const double bend =
          points[i].magnitudeDb - (points[i - 1].magnitudeDb + points[i + 1].magnitudeDb) / 2;
      EXPECT_LT(std::fabs(bend), 0.01) << level << " dBFS, " << points[i].frequency << " Hz";
    }
  }
}

TEST_F(HostProgramResponse, TheLevelSweepMarksWhereTheDriveReachesOnePercent) {
  const Outcome clean = Host({"response", Path("clean.svg"), "--csv", Path("clean.csv"),
                              "--level-sweep", "-20:0", "--at", "997", "--set", "Bypass=on"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  EXPECT_NE(clean.out.find("level sweep at 997 Hz from -20 to 0 dBFS, 21 levels, THD stays below "
                           "1 %"),
            std::string::npos)
      << clean.out;
  auto rows = CsvFields(Path("clean.csv"));
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"level_dbfs", "thd_db", "thd_n_db", "thd_percent",
                                               "thd_n_percent"}));
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 5u);
    EXPECT_DOUBLE_EQ(std::stod(rows[r][0]), -21.0 + static_cast<double>(r));
    EXPECT_LT(std::stod(rows[r][1]), -120.0) << rows[r][0] << " dBFS";
    EXPECT_LT(std::stod(rows[r][2]), -120.0) << rows[r][0] << " dBFS";
  }

  const Outcome driven = Host({"response", Path("drive.png"), "--csv", Path("drive.csv"),
                               "--level-sweep", "-30:0", "--set", "Drive=9"});
  ASSERT_EQ(driven.status, 0) << driven.err;
  const std::size_t at = driven.out.find("THD reaches 1 % at ");
  ASSERT_NE(at, std::string::npos) << driven.out;
  const double reached = std::stod(driven.out.substr(at + 19));
  rows = CsvFields(Path("drive.csv"));
  ASSERT_EQ(rows.size(), 32u);
  // The marked level lies between the last step below 1 % and the first at or above it.
  std::size_t first = 1;
  while (first < rows.size() && std::stod(rows[first][1]) < -40.0)
    ++first;
  ASSERT_GT(first, 1u);
  ASSERT_LT(first, rows.size());
  EXPECT_GT(reached, std::stod(rows[first - 1][0]));
  EXPECT_LE(reached, std::stod(rows[first][0]));
  EXPECT_TRUE(Picture(Path("drive.png")).Ok());
}

TEST_F(HostProgramResponse, FailuresLeaveNeitherPictureNorCsv) {
  const std::string png = Path("out.png"), csv = Path("out.csv");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"response", png, "--csv", csv, "--set", "Loudness=3"}, 1, "unknown parameter \"Loudness\""},
      {{"response", png, "--csv", csv, "--compare", "Mid Gain=loud"}, 1, "is not a number"},
      {{"response", png, "--csv", csv, "--preset", "Nope"}, 1, "no user preset named"},
      {{"response", Path("no-such-folder/out.png"), "--csv", csv}, 1, "cannot write"},
      {{"response", png, "--csv", Path("no-such-folder/out.csv")}, 1, "cannot write"},
      // One rule for every rate refused: the chain's own floor (12 Hz) lies below the curve's.
      {{"response", png, "--csv", csv, "--rate", "0"},
       2,
       "--rate takes a whole number of hertz from 21 to 192000"},
      {{"response", png, "--csv", csv, "--rate", "10"},
       2,
       "--rate takes a whole number of hertz from 21 to 192000"},
      {{"response", png, "--csv", csv, "--rate", "11"},
       2,
       "--rate takes a whole number of hertz from 21 to 192000"},
      {{"response", png, "--csv", csv, "--rate", "16"},
       2,
       "--rate takes a whole number of hertz from 21 to 192000"},
      {{"response", png, "--csv", csv, "--rate", "20"},
       2,
       "--rate takes a whole number of hertz from 21 to 192000"},
      {{"response", png, "--csv", csv, "--rate", "44100.5"}, 2, "--rate takes"},
      {{"response", png, "--csv", csv, "--rate", "192001"}, 2, "--rate takes"},
      {{"response", png, "--csv", csv, "--level", "3"}, 2, "--level takes"},
      {{"response", png, "--csv", csv, "--harmonics", "1"}, 2, "--harmonics takes"},
      {{"response", png, "--csv", csv, "--harmonics", "10"}, 2, "--harmonics takes"},
      {{"response", png, "--csv", csv, "--harmonics", "3.5"}, 2, "--harmonics takes"},
      {{"response", png, "--csv", csv, "--harmonics"}, 2, "--harmonics takes"},
      {{"response", png, "--harmonics", "3", "--compare", "Mid bypass=on"},
       2,
       "--harmonics draws one curve"},
      {{"response", png, "--csv", csv, "--level-sweep", "0:-40"}, 2, "--level-sweep takes FROM:TO"},
      {{"response", png, "--csv", csv, "--level-sweep", "-40"}, 2, "--level-sweep takes FROM:TO"},
      {{"response", png, "--csv", csv, "--level-sweep", "-130:0"},
       2,
       "--level-sweep takes FROM:TO"},
      {{"response", png, "--csv", csv, "--level-sweep", "-40:3"}, 2, "--level-sweep takes FROM:TO"},
      {{"response", png, "--csv", csv, "--level-sweep", "a:b"}, 2, "--level-sweep takes FROM:TO"},
      {{"response", png, "--level-sweep", "-40:0", "--compare", "Drive=3"},
       2,
       "--level-sweep measures one chain"},
      {{"response", png, "--level-sweep", "-40:0", "--harmonics", "3"},
       2,
       "--harmonics belongs to the response"},
      {{"response", png, "--level-sweep", "-40:0", "--level", "-6"},
       2,
       "--level-sweep sets the levels"},
      {{"response", png, "--csv", csv, "--at", "500"}, 2, "--at needs --level-sweep"},
      {{"response", png, "--level-sweep", "-40:0", "--at", "12000"},
       2,
       "--at takes a whole number of hertz from 10 to 11999"},
      {{"response", png, "--level-sweep", "-40:0", "--at", "9"}, 2, "--at takes"},
      {{"response", png, "--level-sweep", "-40:0", "--rate", "3000"},
       2,
       "--at must be 749 or less"},
      {{"response", png, "--level-sweep", "-40:0", "--rate", "40"},
       2,
       "--level-sweep needs --rate 41"},
      {{"response", png, "--level-sweep", "-40:0", "--at", "1000.5"}, 2, "--at takes"},
      {{"response", png, "--level-sweep", "-40:0", "--at", "loud"}, 2, "--at takes"},
      {{"response", png, "--csv", csv, "--level-sweep", "-3:0", "--set", "Loudness=3"},
       1,
       "unknown parameter \"Loudness\""},
      {{"response", png, "--csv", csv, "--harmonics", "3", "--preset", "Nope"},
       1,
       "no user preset named"},
      {{"response", png, "--csv", csv, "--compare", "Mid"}, 2, "--compare takes"},
      {{"response", Path("out.jpg"), "--csv", csv}, 2, ".png or .svg"},
      {{"response", png, "--csv", Path("sub/../out.png")}, 2, "--csv names the picture"},
      {{"response", "--csv", csv}, 2, "one output picture"},
  };
  for (const auto& c : cases) {
    const Outcome run = Host(c.args);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  for (const auto& entry : fs::directory_iterator(work.Path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "stdout" || name == "stderr") << name << " was left behind";
  }
}

} // namespace
