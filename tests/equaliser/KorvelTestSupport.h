#pragma once

#include "TemporaryHome.h"
#include "equaliser/Korvel.h"
#include "equaliser/engine/EqEngine.h"
#include "graphics/IGraphics.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace korvel::test {

// Every Korvel test gets a home folder of its own: the presets manager creates its folder there.
class KorvelTest : public testing::Test {
protected:
  KorvelTest() : presetsFolder(home.Path() / "Documents/Pellwick/Korvel/presets") {}

  std::unique_ptr<Korvel> Make() { return std::unique_ptr<Korvel>(CreateKorvel()); }

  TemporaryHome home;
  std::filesystem::path presetsFolder;
};

// An editor with no controls, for a plug-in that builds none of its own.
class StandInEditor : public IGraphics {
public:
  void UpdateControlsFromParameter(int, double, bool) override {}
  void RescaleControls() override {}
};

// The editor attached to the plug-in: its own when it builds one, else a stand-in.
inline IGraphics& AttachedEditor(Korvel& plug) {
  if (!plug.GetEditor()) plug.AttachEditor(new StandInEditor);
  return *plug.GetEditor();
}

// A value change as a host delivers it.
inline void SetPlain(Korvel& plug, int index, double value) {
  plug.GetParameter(index)->SetValue(value);
  plug.ParameterChanged(index);
}

struct StereoBlock {
  std::vector<float> left, right;
};

// One block through the core's float path, as a host binding runs it.
inline StereoBlock Render(Korvel& plug, const StereoBlock& in) {
  const int frames = static_cast<int>(in.left.size());
  StereoBlock out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
  const float* inputs[] = {in.left.data(), in.right.data()};
  float* outputs[] = {out.left.data(), out.right.data()};
  plug.BindInputBuffers(0, 2, inputs, frames);
  plug.BindOutputBuffers(0, 2, outputs);
  plug.RunProcessing(frames);
  return out;
}

// Every signal state of the band-filter stages, to see whether the engine ran.
inline std::vector<double> StageStates(const EqEngine& engine) {
  std::vector<double> states;
  for (int channel = 0; channel < 2; ++channel)
    for (int position = 0; position < 2; ++position)
      for (double v : engine.Stage(channel, position).SignalState())
        states.push_back(v);
  return states;
}

inline std::vector<double> PlainValues(const Korvel& plug) {
  std::vector<double> values;
  for (int i = 0; i < plug.ParameterCount(); ++i)
    values.push_back(plug.GetParameter(i)->Value());
  return values;
}

} // namespace korvel::test
