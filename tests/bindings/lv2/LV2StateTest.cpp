// Korvel.lv2's own state: the preset name and editor scale saved beside the host's port values,
// restored without reading a preset file, and damaged states refused without a change.

#include "LV2TestSupport.h"
#include "equaliser/Korvel.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <map>

namespace korvel::test {
namespace {

// Drives the plug-in's LV2 state interface from the host's side and checks what it saves, accepts
// and refuses. Fixture helpers turn its store and retrieve callbacks into a map from key URI to
// typed bytes, so a test can hand the plug-in a hand-made state and read back what it then holds.
// Other tests go through lilv's own state objects, which carry port values as well. What a restore
// did is mostly judged by saving again, so those checks rely on both directions working.
constexpr char kNameKey[] = "urn:pellwick:korvel#presetName";
constexpr char kScaleKey[] = "urn:pellwick:korvel#editorScale";

// A property as the plug-in hands it to a store function or receives it from a retrieve one.
struct Property {
  // The type as a URI, not as the host's number for it, so tests can compare it with the
  // LV2_ATOM__ names directly.
  std::string type;
  // The raw value, zeros included; its length is the size reported to the plug-in.
  std::string bytes;
};
using Properties = std::map<std::string, Property>;

class KorvelLV2State : public LV2Test {
protected:
  // The result is null when the plug-in offers no state interface; Saved checks for that before
  // using it.
  const LV2_State_Interface* StateInterface(LilvTestInstance& instance) {
    return static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance.Raw(), LV2_STATE__interface));
  }

  // What the plug-in saves, through its state interface.
  Properties Saved(LilvTestInstance& instance) {
    struct Sink {
      LilvTestHost* host;
      Properties properties;
    } sink{&host, {}};
    // The lambda captures nothing, so it converts to the plain function pointer LV2 expects; the
    // host and the map reach it through the handle instead.
    const auto store = [](LV2_State_Handle handle, std::uint32_t key, const void* value,
                          std::size_t size, std::uint32_t type, std::uint32_t) {
      auto* s = static_cast<Sink*>(handle);
      // The bytes are copied here because the plug-in need not keep its value alive after the
      // store call returns.
      s->properties[s->host->Unmap(key)] = {s->host->Unmap(type),
                                            std::string(static_cast<const char*>(value), size)};
      return LV2_STATE_SUCCESS;
    };
    const LV2_State_Interface* state = StateInterface(instance);
    // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a value. On
    // failure the map comes back empty and the caller's own checks fail too.
    EXPECT_NE(state, nullptr);
    if (state) {
      EXPECT_EQ(state->save(lilv_instance_get_handle(instance.Raw()), store, &sink,
                            LV2_STATE_IS_POD, nullptr),
                LV2_STATE_SUCCESS);
    }
    return sink.properties;
  }

  // Hands `properties` to the plug-in's restore.
  LV2_State_Status Restore(LilvTestInstance& instance, const Properties& properties) {
    struct Source {
      LilvTestHost* host;
      const Properties* properties;
    } source{&host, &properties};
    const auto retrieve = [](LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                             std::uint32_t* type, std::uint32_t* flags) -> const void* {
      auto* s = static_cast<Source*>(handle);
      const auto found = s->properties->find(s->host->Unmap(key));
      // A null return means the key is absent. A property that is present but empty returns a
      // non-null pointer with size 0, so the two cases stay distinct for the plug-in.
      if (found == s->properties->end()) return nullptr;
      *size = found->second.bytes.size();
      *type = s->host->Map(found->second.type.c_str());
      *flags = LV2_STATE_IS_POD;
      // Points into the caller's map, which outlives the restore call.
      return found->second.bytes.data();
    };
    return StateInterface(instance)->restore(lilv_instance_get_handle(instance.Raw()), retrieve,
                                             &source, 0, nullptr);
  }

  // The terminator counts towards the size: "Kept" becomes five bytes.
  static Property Text(const std::string& text) { return {LV2_ATOM__String, text + '\0'}; }
  static Property Double(double value) {
    return {LV2_ATOM__Double, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
  }
  // A missing or wrongly typed name gives "(none)", which differs from every name the tests
  // expect.
  static std::string NameIn(const Properties& saved) {
    const auto found = saved.find(kNameKey);
    if (found == saved.end() || found->second.type != LV2_ATOM__String) return "(none)";
    return std::string(found->second.bytes.c_str());
  }
  static double ScaleIn(const Properties& saved) {
    const auto found = saved.find(kScaleKey);
    // NaN equals nothing, itself included, so a missing or wrongly sized scale fails any EXPECT_EQ
    // made on it.
    double value = std::numeric_limits<double>::quiet_NaN();
    if (found != saved.end() && found->second.bytes.size() == sizeof value)
      std::memcpy(&value, found->second.bytes.data(), sizeof value);
    return value;
  }

  // A user preset file of that name in the instances' presets folder, with every value at the
  // bottom of its range.
  void WritePresetFile(const std::string& name) {
    const auto folder = home.Path() / "Documents/Pellwick/Korvel/presets";
    std::filesystem::create_directories(folder);
    // The stream closes when the function returns, so the file is complete before a test creates
    // its instance.
    std::ofstream file(folder / (name + ".pwp"));
    file << name << ",unused,unused,";
    for (int i = 0; i < 16; ++i)
      file << "0,";
  }
};

TEST_F(KorvelLV2State, AFreshInstanceSavesTheDefaultNameAndScaleAsPortableValues) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  const Properties saved = Saved(*instance);
  // Exactly two properties: a further one saved by the plug-in fails here.
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(NameIn(saved), "Default");
  EXPECT_EQ(ScaleIn(saved), 1.0);
}

TEST_F(KorvelLV2State, LilvRoundTripKeepsNameScaleAndPortsWithoutReadingAPresetFile) {
  // A listed preset of the stored name, whose values differ from the state's ports: restoring
  // must show the name and leave the values to the ports.
  WritePresetFile("Warm Lift");
  auto first = Instance();
  ASSERT_TRUE(first);
  // 1.25 lies inside the editor's range, so it comes back without clamping.
  ASSERT_EQ(Restore(*first, {{kNameKey, Text("Warm Lift")}, {kScaleKey, Double(1.25)}}),
            LV2_STATE_SUCCESS);
  first->Set("drive", 6.0f);
  first->Set("mid_gain", -4.0f);

  LilvState* state = first->SaveState();
  ASSERT_NE(state, nullptr);
  auto second = Instance();
  ASSERT_TRUE(second);
  second->RestoreState(state);
  lilv_state_free(state);

  EXPECT_EQ(second->Get("drive"), 6.0f);
  EXPECT_EQ(second->Get("mid_gain"), -4.0f);
  const Properties saved = Saved(*second);
  EXPECT_EQ(NameIn(saved), "Warm Lift");
  EXPECT_EQ(ScaleIn(saved), 1.25);

  // This instance gets the same port values but no state. Equal audio shows that the restored name
  // did not bring in the zeros of the preset file.
  auto reference = Instance();
  ASSERT_TRUE(reference);
  reference->Set("drive", 6.0f);
  reference->Set("mid_gain", -4.0f);
  const Audio input = Noise(2, 2048);
  EXPECT_EQ(second->Render(input, {512}), reference->Render(input, {512}));
}

// A restored state and an activation are heard at once: the bypass their ports turn on plays
// the delayed input from the next run's first sample, with no fade from the processed signal.
TEST_F(KorvelLV2State, ARestoredStateAndAnActivationAreHeardWithoutAFade) {
  auto source = Instance();
  ASSERT_TRUE(source);
  source->Set("bypass", 1.0f);
  LilvState* state = source->SaveState();
  ASSERT_NE(state, nullptr);

  const Audio input = Noise(2, 2048);
  for (const char* how : {"restored state", "activation"}) {
    SCOPED_TRACE(how);
    auto instance = Instance();
    ASSERT_TRUE(instance);
    // Makes the processed signal differ from the delayed input, so a leftover fade would show in
    // the samples.
    instance->Set("mid_gain", 9.0f);
    Audio output(2, std::vector<float>(2048));
    const float* in[] = {input[0].data(), input[1].data()};
    float* out[] = {output[0].data(), output[1].data()};
    instance->Run(in, out, 1024);
    if (std::string(how) == "activation") {
      lilv_instance_deactivate(instance->Raw());
      // The port changes while the instance is inactive, so the activation that follows is what
      // has to take it up.
      instance->Set("enabled", 0.0f);
      lilv_instance_activate(instance->Raw());
    } else {
      instance->RestoreState(state);
    }
    const float* rest[] = {input[0].data() + 1024, input[1].data() + 1024};
    float* restOut[] = {output[0].data() + 1024, output[1].data() + 1024};
    instance->Run(rest, restOut, 1024);
    // The first kLatencySamples expected values come from the input of the run before the switch,
    // so the delay must also keep its contents across it.
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t s = 1024; s < 2048; ++s)
        ASSERT_EQ(output[c][s], input[c][s - Korvel::kLatencySamples]) << c << " " << s;
  }
  lilv_state_free(state);
}

TEST_F(KorvelLV2State, AScaleOutsideTheEditorsRangeIsClampedIntoIt) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  // The order matters: after 3.0 the scale is 1.5, so reading 1.0 after 0.2 proves a clamp and not
  // an untouched default.
  for (const auto& [stored, applied] : {std::pair{3.0, 1.5}, std::pair{0.2, 1.0}}) {
    ASSERT_EQ(Restore(*instance, {{kScaleKey, Double(stored)}}), LV2_STATE_SUCCESS);
    EXPECT_EQ(ScaleIn(Saved(*instance)), applied) << stored;
  }
}

TEST_F(KorvelLV2State, DamagedStatesAreRefusedAndChangeNothing) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  // Neither value is a default, so a reset would be noticed as well as a wrongly applied property.
  ASSERT_EQ(Restore(*instance, {{kNameKey, Text("Kept")}, {kScaleKey, Double(1.2)}}),
            LV2_STATE_SUCCESS);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The explicit length in "A\0B\0" keeps the bytes after the first zero. 256 letters are one too
  // many. The last case pairs a good name with a bad scale: the name must not be applied either,
  // so both have to be checked before one is changed.
  const struct {
    const char* what;
    Properties properties;
  } cases[] = {
      {"name of another type", {{kNameKey, {LV2_ATOM__Int, std::string(4, '\1')}}}},
      {"name without its terminator", {{kNameKey, {LV2_ATOM__String, "Open"}}}},
      {"name with a zero inside", {{kNameKey, {LV2_ATOM__String, std::string("A\0B\0", 4)}}}},
      {"empty name value", {{kNameKey, {LV2_ATOM__String, ""}}}},
      {"name longer than a preset name", {{kNameKey, Text(std::string(256, 'n'))}}},
      {"scale of another type", {{kScaleKey, {LV2_ATOM__Float, std::string(4, '\0')}}}},
      {"scale of the wrong size", {{kScaleKey, {LV2_ATOM__Double, std::string(4, '\0')}}}},
      {"scale not a number", {{kScaleKey, Double(nan)}}},
      {"good name, damaged scale", {{kNameKey, Text("New")}, {kScaleKey, Double(nan)}}},
  };
  // One instance serves all cases, so each also starts from whatever the one before it left.
  for (const auto& c : cases) {
    EXPECT_EQ(Restore(*instance, c.properties), LV2_STATE_ERR_BAD_TYPE) << c.what;
    const Properties saved = Saved(*instance);
    EXPECT_EQ(NameIn(saved), "Kept") << c.what;
    EXPECT_EQ(ScaleIn(saved), 1.2) << c.what;
  }
  // The longest name a preset may have is taken.
  const std::string longest(255, 'n');
  // 255 letters and the terminator make 256 bytes, and a state with no scale is accepted.
  EXPECT_EQ(Restore(*instance, {{kNameKey, Text(longest)}}), LV2_STATE_SUCCESS);
  EXPECT_EQ(NameIn(Saved(*instance)), longest);
}

TEST_F(KorvelLV2State, ADamagedStateFromLilvIsRefused) {
  auto instance = Instance();
  ASSERT_TRUE(instance);
  // A preset a host or user wrote by hand, with a number where the name belongs.
  const char* turtle = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "<urn:test:damaged> a pset:Preset ;\n"
                       "  lv2:appliesTo <urn:pellwick:korvel> ;\n"
                       "  state:state [ <urn:pellwick:korvel#presetName> 42 ] .\n";
  LilvState* state = lilv_state_new_from_string(host.World(), host.UridMap(), turtle);
  ASSERT_NE(state, nullptr);
  // Confirms that lilv parsed the property; with none there would be nothing to refuse and the
  // test would pass for no reason.
  ASSERT_EQ(lilv_state_get_num_properties(state), 1u);
  instance->RestoreState(state);
  lilv_state_free(state);
  EXPECT_EQ(NameIn(Saved(*instance)), "Default");
}

} // namespace
} // namespace korvel::test
