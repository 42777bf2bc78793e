#pragma once

// Header only: the interface it implements is a header of its own, so the support library
// needs no link to the graphics library for it.
#include "graphics/IHostViewContainer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace korvel::test {

// The host's view container as a test plays it: no modifier keys held, every parameter click
// declined, and every size the editor asks for recorded.
class RecordingViewContainer : public IHostViewContainer {
public:
  int GetModifiers(std::uint32_t* bits) override {
    *bits = 0;
    return 0;
  }
  int HandleParameterMouseDown(const char*, std::uint32_t) override { return 1; }
  int SetViewSize(double width, double height) override {
    sizes.emplace_back(width, height);
    return 0;
  }

  std::vector<std::pair<double, double>> sizes;
};

} // namespace korvel::test
