// Korvel.vst3's states: the component state is the plug-in's own chunk (what the AAX-shaped
// module and korvel-host read), the controller state the editor's scale; damaged states are
// refused and change nothing.

#include "ModuleReference.h"
#include "Vst3TestSupport.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "platform/vst3/Vst3Strings.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/wait.h>

namespace korvel::test {
namespace {

using namespace vst3;

class KorvelVst3State : public Vst3Test {
protected:
  // An instance with audible values and a preset name of its own.
  std::unique_ptr<Vst3Instance> Changed() {
    auto instance = Instance();
    if (!instance) return nullptr;
    instance->SetNormalized(1, 0.8);
    instance->SetNormalized(4, 0.3);
    instance->SetNormalized(9, 1.0);
    instance->SetNormalized(16, 0.6);
    instance->Flush();
    return instance;
  }

  static std::vector<double> Values(Vst3Instance& instance) {
    std::vector<double> values;
    for (ParamID id = 1; id <= 16; ++id)
      values.push_back(instance.Controller()->getParamNormalized(id));
    return values;
  }

  static std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
      output += buffer.data();
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "(failed)";
    return output;
  }
};

TEST_F(KorvelVst3State, TheComponentStateCarriesEveryValueToAnotherInstance) {
  auto source = Changed();
  auto target = Instance();
  ASSERT_TRUE(source && target);
  const std::vector<std::uint8_t> state = source->ComponentState();
  ASSERT_FALSE(state.empty());
  ASSERT_NE(Values(*target), Values(*source));
  target->Handler().calls.clear();
  ASSERT_EQ(target->SetComponentState(state), kResultOk);
  EXPECT_EQ(Values(*target), Values(*source));
  // The host restores and reads the values itself: the preset name the state brings is not
  // reported back as edits, which would reach the processing after the state and undo it.
  EXPECT_TRUE(target->Handler().calls.empty());
  EXPECT_EQ(target->ComponentState(), state);
  const Audio input = Noise(2, 4096);
  ExpectSameAudio(target->Render(input, {512}), source->Render(input, {512}), "restored");
}

// A bypass that arrives with a restored state or with the first block of a new activation is
// heard at once, the exact delayed input from the first sample, as if nothing had played before;
// the same switch during playback fades in.
TEST_F(KorvelVst3State, ARestoredStateAndAReactivationApplyTheirValuesAtOnce) {
  auto source = Changed();
  ASSERT_TRUE(source);
  source->SetNormalized(10, 1.0); // "Bypass"
  source->Flush();
  const std::vector<std::uint8_t> state = source->ComponentState();
  const Audio input = Noise(2, 4096);
  const Audio silence(2, std::vector<float>(4096));
  Audio delayed(2, std::vector<float>(4096));
  for (std::size_t c = 0; c < 2; ++c)
    std::copy(input[c].begin(), input[c].end() - 3, delayed[c].begin() + 3);

  enum class Change { State, Reactivation, Playback };
  for (const Change change : {Change::State, Change::Reactivation, Change::Playback}) {
    SCOPED_TRACE(static_cast<int>(change));
    auto played = Instance();
    ASSERT_TRUE(played);
    played->Render(silence, {512});
    // Hosts send the master bypass with the first block.
    ParameterChanges bypass;
    bypass.Add(1000, 0, 1.0);
    ParameterChanges* withFirstBlock = &bypass;
    if (change == Change::State) {
      ASSERT_EQ(played->SetComponentState(state), kResultOk);
      withFirstBlock = nullptr;
    } else if (change == Change::Reactivation) {
      played->Processor()->setProcessing(0);
      played->Component()->setActive(0);
      played->Component()->setActive(1);
      played->Processor()->setProcessing(1);
    }
    const Audio output = played->Render(input, {512}, false, false, withFirstBlock);
    if (change == Change::Playback)
      EXPECT_NE(output[0][10], delayed[0][10]) << "a switch during playback fades";
    else
      ExpectSameAudio(output, delayed, "settled");
  }
}

TEST_F(KorvelVst3State, TheComponentStateIsTheModulesChunk) {
  auto instance = Changed();
  ASSERT_TRUE(instance);
  const std::vector<std::uint8_t> state = instance->ComponentState();

  // The AAX-shaped module takes it as its chunk and sounds the same.
  std::string error;
  auto aax = LoadKorvelModule(error);
  ASSERT_TRUE(aax) << error;
  auto aaxInstance = PluginInstance::Create(*aax, 2, 48000.0, error);
  ASSERT_TRUE(aaxInstance) << error;
  ASSERT_EQ(aaxInstance->SetState(state), 0);
  std::vector<unsigned char> chunk;
  ASSERT_EQ(aaxInstance->GetState(chunk), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(chunk.begin(), chunk.end()), state);

  // korvel-host reads it as a saved state.
  const std::string file = (home.Path() / "vst3.state").string();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(state.data()),
             static_cast<std::streamsize>(state.size()));
  const std::string shown =
      Run(std::string("'") + KORVEL_HOST_PATH + "' state show '" + file + "' 2>&1");
  EXPECT_EQ(shown.find("(failed)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("version: 3.2.0"), std::string::npos) << shown;
  const std::string phase = instance->Text(9, 1.0);
  EXPECT_NE(shown.find("Phase"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("the state holds"), std::string::npos) << shown;
}

TEST_F(KorvelVst3State, ADamagedStateIsRefusedWholeAndChangesNothing) {
  auto source = Changed();
  auto target = Instance();
  ASSERT_TRUE(source && target);
  const std::vector<std::uint8_t> good = source->ComponentState();
  const std::vector<std::uint8_t> before = target->ComponentState();
  std::vector<std::uint8_t> negativeName = good;
  // The preset name's length follows the 4-byte version.
  const std::int32_t negative = -5;
  std::memcpy(negativeName.data() + 4, &negative, 4);
  std::vector<std::uint8_t> longName = good;
  const std::int32_t huge = 1 << 30;
  std::memcpy(longName.data() + 4, &huge, 4);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } damaged[] = {
      {"empty", {}},
      {"one value short", {good.begin(), good.end() - 8}},
      {"one byte short", {good.begin(), good.end() - 1}},
      {"the prefix only", {good.begin(), good.begin() + 8}},
      {"a negative name length", negativeName},
      {"a name longer than the state", longName},
      {"larger than any state", std::vector<std::uint8_t>((1 << 20) + 1, 0)},
  };
  for (const auto& d : damaged) {
    EXPECT_EQ(target->SetComponentState(d.bytes), kResultFalse) << d.what;
    EXPECT_EQ(target->ComponentState(), before) << d.what;
  }
  MemoryStream stream(good);
  EXPECT_EQ(target->Component()->setState(nullptr), kResultFalse);
  EXPECT_EQ(target->Component()->setState(&stream), kResultOk);
}

TEST_F(KorvelVst3State, TheControllerStateRestoresTheEditorScale) {
  auto source = Instance();
  auto target = Instance();
  ASSERT_TRUE(source && target);
  // The editor's scale is read from the plug-in's state: set it through a state of its own.
  MemoryStream scaleState;
  const double scale = 1.25;
  std::vector<std::uint8_t> bytes(sizeof scale);
  std::memcpy(bytes.data(), &scale, sizeof scale);
  MemoryStream given(bytes);
  ASSERT_EQ(source->Controller()->setState(&given), kResultOk);
  ASSERT_EQ(source->Controller()->getState(&scaleState), kResultOk);
  ASSERT_EQ(scaleState.Bytes().size(), sizeof scale);
  double saved = 0.0;
  std::memcpy(&saved, scaleState.Bytes().data(), sizeof saved);
  EXPECT_DOUBLE_EQ(saved, 1.25);
  MemoryStream restore(scaleState.Bytes());
  ASSERT_EQ(target->Controller()->setState(&restore), kResultOk);
  MemoryStream check;
  ASSERT_EQ(target->Controller()->getState(&check), kResultOk);
  EXPECT_EQ(check.Bytes(), scaleState.Bytes());
  // The component state carries it too (the module's chunk holds the editor scale).
  const std::string file = (home.Path() / "scaled.state").string();
  const std::vector<std::uint8_t> state = target->ComponentState();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(state.data()),
             static_cast<std::streamsize>(state.size()));
  EXPECT_NE(Run(std::string("'") + KORVEL_HOST_PATH + "' state show '" + file + "'")
                .find("editor scale: 1.25"),
            std::string::npos);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::uint8_t> nanBytes(sizeof nan);
  std::memcpy(nanBytes.data(), &nan, sizeof nan);
  for (const auto& damaged : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(7, 0),
                              std::vector<std::uint8_t>(9, 0), nanBytes}) {
    MemoryStream stream(damaged);
    EXPECT_EQ(target->Controller()->setState(&stream), kResultFalse);
  }
  MemoryStream unchanged;
  target->Controller()->getState(&unchanged);
  EXPECT_EQ(unchanged.Bytes(), scaleState.Bytes());
}

} // namespace
} // namespace korvel::test
