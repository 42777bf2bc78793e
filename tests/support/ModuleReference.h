#pragma once

// The AAX-shaped module as the reference the other bindings' tests render against: loaded
// quietly as korvel-host loads it, set from texts as `--set` sets it, rendered block by block,
// and compared sample for sample. KORVEL_MODULE_PATH names the module in the test's build.
#include "BlockRender.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace korvel::test {

// The real module; null with the reason otherwise.
inline std::unique_ptr<PluginModule> LoadKorvelModule(std::string& error,
                                                      PluginModule::Options options = {}) {
  options.quiet = true;
  return PluginModule::Load(KORVEL_MODULE_PATH, options, error);
}

// Sets the parameter `name` from `text` in its own units; a name or text the host refuses
// fails the test.
inline void SetFromText(PluginInstance& instance, const char* name, const char* text) {
  std::string error;
  const PluginInstance::Parameter* p = instance.FindParameter(name);
  double normalized = 0.0;
  EXPECT_TRUE(p && instance.ParseValue(*p, text, normalized, error)) << name << ": " << error;
  if (p) instance.SetNormalized(*p, normalized);
}

// `input` through `instance` in blocks of `block` frames.
inline Channels RenderInBlocks(PluginInstance& instance, const Channels& input, int block) {
  return RenderInBlocks(input, block,
                        [&](long long, const float* const* in, float* const* out, int frames) {
                          instance.Render(in, out, frames);
                        });
}

inline void ExpectSameAudio(const Channels& actual, const Channels& expected,
                            const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t c = 0; c < expected.size(); ++c) {
    ASSERT_EQ(actual[c].size(), expected[c].size()) << what;
    for (std::size_t s = 0; s < expected[c].size(); ++s)
      ASSERT_EQ(actual[c][s], expected[c][s]) << what << ": channel " << c << " frame " << s;
  }
}

} // namespace korvel::test
