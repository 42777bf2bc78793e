#pragma once

// Header only: IGraphics is an interface with inline members. Programs that delete it need
// IControl's type information from the graphics library for the sanitizers' checks, which every
// user links anyway.
#include "graphics/IGraphics.h"

#include <vector>

namespace korvel::test {

// An editor without controls that records what the core (or a binding, or the presets manager)
// pushes into it, and, when given a flag, sets it on destruction.
class RecordingEditor : public IGraphics {
public:
  struct Update {
    int index;
    double value;
    bool isNormalized;
  };

  explicit RecordingEditor(bool* destroyed = nullptr) : destroyed(destroyed) {}
  ~RecordingEditor() override {
    if (destroyed != nullptr) *destroyed = true;
  }

  void UpdateControlsFromParameter(int index, double value, bool isNormalized) override {
    updates.push_back({index, value, isNormalized});
  }
  void RescaleControls() override { ++rescales; }

  std::vector<Update> updates;
  int rescales = 0;

private:
  bool* destroyed;
};

} // namespace korvel::test
