// Korvel.vst3 in Ardour itself: a session made by Ardour's Lua session tool inserts the plug-in on
// a track, sets two parameters and saves; the state Ardour saved is the plug-in's chunk, which
// korvel-host reads; a second run loads the session and finds the values restored.

#include "Vst3TestSupport.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// Runs Ardour's scanner and Lua tool as child processes and judges them by exit status and printed
// text. SetUp links the plug-in bundle into the test's home folder and scans it there, which has
// to come before RunLua starts a script that asks for the plug-in. The test cuts the base64 chunk
// out of the saved session, and Base64 and ComponentStateOf reduce it to the component state. That
// state is then read by an instance in this process and by the command-line host, while a second
// Ardour process reloads the session.
constexpr char kArdourLua[] = "/usr/bin/ardour7-lua";
constexpr char kScanner[] = "/usr/lib/ardour7/ardour-vst3-scanner";
constexpr char kStereoUid[] = "8F9E5E7CB6BFE12DA7C5AEAEDD755E12";

// Captures standard output alone, so callers that want error text too put 2>&1 in the command. The
// status is the raw one from pclose and has to be read with WIFEXITED and WEXITSTATUS.
std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 1024> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe))
    output += buffer.data();
  status = pclose(pipe);
  return output;
}

// Gathers six bits per character and emits a byte as soon as eight are waiting. At the end, fewer
// than eight leftover bits are dropped, which is what padded input needs.
std::vector<std::uint8_t> Base64(const std::string& text) {
  std::vector<std::uint8_t> out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    // Line breaks, spaces and the = padding carry no bits.
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    // For "TWFu", T is 19 and W is 22, so after two characters bits is 19 * 64 + 22 = 1238 with
    // count 12. Count drops to 4 and 1238 >> 4 gives 77, the letter M; the low 4 bits wait for the
    // next character.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Copies with memcpy because the container's fields need not be aligned for T. Leaves value
// untouched when the field would run past the end.
template <typename T>
bool ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t at, T& value) {
  if (at + sizeof(T) > bytes.size()) return false;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return true;
}

// The component state inside the preset container Ardour stores: a "VST3" header with the class
// id and the offset of a chunk list, whose "Comp" entry gives the state's offset and size.
std::vector<std::uint8_t> ComponentStateOf(const std::vector<std::uint8_t>& container,
                                           std::string& classId) {
  std::int64_t listOffset = 0;
  // The header takes 48 bytes: the class id fills 8 to 39 and the list offset 40 to 47.
  if (container.size() < 48 || std::memcmp(container.data(), "VST3", 4) != 0 ||
      !ReadAt(container, 40, listOffset) || listOffset < 0)
    return {};
  classId.assign(reinterpret_cast<const char*>(container.data()) + 8, 32);
  const auto list = static_cast<std::size_t>(listOffset);
  std::int32_t count = 0;
  if (list + 8 > container.size() || std::memcmp(container.data() + list, "List", 4) != 0 ||
      !ReadAt(container, list + 4, count))
    return {};
  for (std::int32_t i = 0; i < count; ++i) {
    // An entry is 20 bytes: a 4-byte name, an 8-byte offset and an 8-byte size. With the list at
    // 100, entry 0 starts at 108 and entry 1 at 128.
    const std::size_t entry = list + 8 + static_cast<std::size_t>(i) * 20;
    std::int64_t offset = 0, size = 0;
    if (!ReadAt(container, entry + 4, offset) || !ReadAt(container, entry + 12, size)) return {};
    if (std::memcmp(container.data() + entry, "Comp", 4) == 0 && offset >= 0 && size >= 0 &&
        static_cast<std::size_t>(offset + size) <= container.size())
      return {container.begin() + offset, container.begin() + offset + size};
  }
  return {};
}

class KorvelInArdour : public Vst3Test {
protected:
  void SetUp() override {
#ifndef KORVEL_RUN_ARDOUR
    GTEST_SKIP() << "Ardour's programs hang at exit with the sanitizers' runtime loaded first";
#endif
    Vst3Test::SetUp();
    // A missing program fails the test instead of skipping it, so a build that asks for this test
    // cannot pass without Ardour.
    if (!fs::exists(kArdourLua) || !fs::exists(kScanner))
      FAIL() << "Ardour is not installed; scripts/install-deps installs it";
    fs::create_directories(home.Path() / ".vst3");
    fs::create_directory_symlink(KORVEL_VST3_BUNDLE, home.Path() / ".vst3" / "Korvel.vst3");
    // Ardour finds VST3 plug-ins through its scanner's cache below the home folder.
    int status = 0;
    const std::string scanned =
        RunCommand(Environment() + "LD_LIBRARY_PATH=/usr/lib/ardour7 " + kScanner + " -f '" +
                       (home.Path() / ".vst3" / "Korvel.vst3").string() + "' 2>&1",
                   status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scanned;
  }

  // Goes in front of a command, hence the trailing space. Both Ardour programs need the same HOME,
  // or the Lua tool would not find the cache the scanner wrote.
  std::string Environment() const {
    return "env HOME='" + home.Path().string() + "' ";
  }

  // Runs a Lua script in Ardour's session tool with the dummy audio backend.
  std::string RunLua(const std::string& name, const std::string& body) {
    const fs::path script = home.Path() / name;
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the tool opens it. The body must end with a newline, since more Lua follows it
    // directly.
    std::ofstream(script) << "AudioEngine:set_backend(\"None (Dummy)\", \"\", \"\")\n"
                          << "AudioEngine:start(false)\n"
                          << body << "io.stdout:flush()\nclose_session()\n";
    int status = 0;
    const std::string output = RunCommand(
        Environment() + "timeout 120 " + kArdourLua + " '" + script.string() + "' 2>&1", status);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. A script stopped by
    // timeout exits with 124 and fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output;
  }
};

TEST_F(KorvelInArdour, ASessionSavesThePluginsChunkAndRestoresIt) {
  const std::string session = (home.Path() / "session").string();
  // Ardour counts parameters from 0 while the plug-in's ids start at 1, so parameters 0 and 3 here
  // are ids 1 and 4 below.
  const std::string made = RunLua(
      "make.lua", "create_session('" + session +
                      "', 'session', 48000)\n"
                      "local track = Session:new_audio_track(2, 2, nil, 1, 'T', "
                      "ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()\n"
                      "local p = ARDOUR.LuaAPI.new_plugin(Session, '" +
                      kStereoUid +
                      "', ARDOUR.PluginType.VST3, '')\n"
                      "if p:isnil() then print('no plugin') os.exit(1) end\n"
                      "track:add_processor_by_index(p, 0, nil, true)\n"
                      "local insert = p:to_insert()\n"
                      "print(string.format('plugin %s %s %d %d', insert:plugin(0):name(), "
                      "insert:plugin(0):maker(), insert:plugin(0):parameter_count(), "
                      "insert:signal_latency()))\n"
                      "ARDOUR.LuaAPI.set_processor_param(p, 0, 6.0)\n"
                      "ARDOUR.LuaAPI.set_processor_param(p, 3, 0.7)\n"
                      "Session:save_state('', false, false, false, false, false)\n");
  // Name, maker, 17 parameters and a latency of 3 samples, in the order the script prints them.
  EXPECT_NE(made.find("plugin Korvel Pellwick 17 3"), std::string::npos) << made;

  // The chunk of the plug-in's processor in the session file.
  std::ifstream file(session + "/session.ardour");
  std::stringstream xml;
  xml << file.rdbuf();
  const std::string text = xml.str();
  const std::size_t processor = text.find("unique-id=\"" + std::string(kStereoUid) + "\"");
  ASSERT_NE(processor, std::string::npos);
  // Searching from the plug-in's id skips chunks that stand earlier in the file.
  const std::size_t open = text.find("<chunk>", processor);
  const std::size_t close = text.find("</chunk>", open);
  ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
  std::string classId;
  // 7 is the length of "<chunk>".
  const std::vector<std::uint8_t> state =
      ComponentStateOf(Base64(text.substr(open + 7, close - open - 7)), classId);
  EXPECT_EQ(classId, kStereoUid);
  ASSERT_FALSE(state.empty());

  // It is the plug-in's own chunk: an instance of ours and korvel-host read it.
  auto instance = Instance();
  ASSERT_TRUE(instance);
  ASSERT_EQ(instance->SetComponentState(state), vst3::kResultOk);
  EXPECT_EQ(instance->Text(1, instance->Controller()->getParamNormalized(1)), "6.0");
  EXPECT_EQ(instance->Text(4, instance->Controller()->getParamNormalized(4)), "700 Hz");
  const std::string stateFile = (home.Path() / "ardour.state").string();
  // The temporary stream is closed here, before the host program opens the file.
  std::ofstream(stateFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(state.data()),
             static_cast<std::streamsize>(state.size()));
  int status = 0;
  const std::string shown = RunCommand(
      std::string("'") + KORVEL_HOST_PATH + "' state show '" + stateFile + "' 2>&1", status);
  EXPECT_NE(shown.find("6.0 dB"), std::string::npos) << shown;
  EXPECT_NE(shown.find("700 Hz"), std::string::npos) << shown;

  // A new process, so the values can come only from what the first one left on disk.
  const std::string loaded =
      RunLua("load.lua", "load_session('" + session +
                             "', 'session')\n"
                             "for r in Session:get_routes():iter() do\n"
                             "  local p = r:nth_plugin(0)\n"
                             "  if not p:isnil() then print(string.format('restored %.2f %.2f', "
                             "ARDOUR.LuaAPI.get_processor_param(p, 0, true), "
                             "ARDOUR.LuaAPI.get_processor_param(p, 3, true))) end\n"
                             "end\n");
  EXPECT_NE(loaded.find("restored 6.00 0.70"), std::string::npos) << loaded;
}

} // namespace
} // namespace korvel::test
