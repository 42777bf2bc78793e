#pragma once

#include "IPlug/IPlugBase.h"
#include "graphics/IControl.h"
#include "graphics/IHostViewContainer.h"
#include "graphics/IPlugGraphics.h"
#include "platform/window/HeadlessScreen.h"
#include "platform/window/StandardFolders.h"

#include <string>
#include <vector>

namespace korvel::test {

// The design size of the tests' editors, in logical pixels.
constexpr double kTestEditorWidth = 740.0;
constexpr double kTestEditorHeight = 190.0;

// A plug-in core that records what the editor tells it. Parameters: 0 "Gain"
// (-12..12 dB, step 0.1), 1 "Mix" (0..100, step 1), 2 "Bypass" (bool), 3 "Mode"
// (bool with the texts "Warm" and "Cold" added for 0 and 1).
class GestureRecordingPlug : public IPlugBase {
public:
  explicit GestureRecordingPlug(int pluginFormat = kPluginFormatAAX)
      : IPlugBase(4, "1-1 2-2", 1, "Test", "Test", "Tester", 0x010000, FourCharCode("Tst1"),
                  FourCharCode("Mkr1"), 0, pluginFormat) {
    // Tests rely on these ranges: a Gain of 6 dB normalizes to (6 + 12) / 24 = 0.75, and the Mix
    // default of 50 to 0.5.
    GetParameter(0)->DefineDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    GetParameter(1)->DefineDouble("Mix", 50.0, 0.0, 100.0, 1.0, "%");
    GetParameter(2)->DefineBool("Bypass", false);
    GetParameter(3)->DefineBool("Mode", false);
    GetParameter(3)->AddDisplayText(0, "Warm");
    GetParameter(3)->AddDisplayText(1, "Cold");
  }

  void BeginParameterGesture(int index) override {
    events.push_back("begin " + std::to_string(index));
  }
  void SendParameterToHost(int index, double normalized) override {
    // The text holds only the index; the value goes to `sent`, so the n-th "send" entry belongs to
    // the n-th element there.
    events.push_back("send " + std::to_string(index));
    sent.push_back(normalized);
  }
  void EndParameterGesture(int index) override { events.push_back("end " + std::to_string(index)); }
  void AnnouncePresetChange() override {}
  int SamplePosition() override { return 0; }
  double Tempo() override { return 120.0; }
  void TimeSignature(int& numerator, int& denominator) override {
    numerator = 4;
    denominator = 4;
  }
  void GetTimeInfo(TimeInfo& info) override { info = {}; }
  void ReportEditorSize(int width, int height) override {
    reportedSizes.push_back({width, height});
  }

  std::vector<std::string> events;
  std::vector<double> sent;
  std::vector<std::pair<int, int>> reportedSizes;
};

// A control that fills its rectangle with one colour and records what reaches it.
class RecordingControl : public IControl {
public:
  RecordingControl(IPlugBase* plug, const Rect& r, int paramIdx = -1, double red = 1.0)
      : IControl(plug, r, paramIdx), red(red) {}

  // The base handler must still run, because the reset on an Alt-click happens there.
  void MouseDown(int x, int y, const MouseModifiers& mods) override {
    calls.push_back("down");
    IControl::MouseDown(x, y, mods);
  }
  // The release is not passed to the base class, so an "end" event in the plug cannot come from
  // the control.
  void MouseUp(int, int, const MouseModifiers&) override { calls.push_back("up"); }
  void MouseDrag(int, int, int dX, int dY, const MouseModifiers&) override {
    calls.push_back("drag " + std::to_string(dX) + "," + std::to_string(dY));
  }
  void MouseDoubleClick(int x, int y, const MouseModifiers& mods) override {
    calls.push_back("double");
    IControl::MouseDoubleClick(x, y, mods);
  }
  void MouseWheel(int, int, const MouseModifiers&, int delta) override {
    calls.push_back("wheel " + std::to_string(delta));
  }
  // A declined key is recorded too; the result only tells the caller whether the key was used.
  bool KeyDown(int, int, KeyCode key) override {
    calls.push_back("key " + std::to_string(static_cast<int>(key)));
    return takesKeys;
  }
  void SetTextFromPlugin(const char* text) override { textFromEntry = text; }
  bool Draw(cairo_t* cr) override {
    ++draws;
    cairo_set_source_rgb(cr, red, 0.0, 0.0);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
    return true;
  }

  double red;
  bool takesKeys = false;
  int draws = 0;
  std::string textFromEntry;
  std::vector<std::string> calls;
};

// A host view container that answers the parameter mouse-down with `answer`.
class FakeViewContainer : public IHostViewContainer {
public:
  explicit FakeViewContainer(int answer, std::uint32_t hostBits = 0)
      : answer(answer), hostBits(hostBits) {}
  int GetModifiers(std::uint32_t* bits) override {
    *bits = hostBits;
    return 0;
  }
  // An `answer` of 0 takes the click for the host, while -1 leaves it to the control. The
  // identifier is copied into a std::string, so the record outlives the caller's buffer.
  int HandleParameterMouseDown(const char* identifier, std::uint32_t modifiers) override {
    offered.push_back({identifier, modifiers});
    return answer;
  }
  int SetViewSize(double width, double height) override {
    sizes.push_back({width, height});
    return 0;
  }

  int answer;
  std::uint32_t hostBits;
  std::vector<std::pair<std::string, std::uint32_t>> offered;
  std::vector<std::pair<double, double>> sizes;
};

// Pixel (x, y) of an RGB24/ARGB32 image as 0xRRGGBB.
inline std::uint32_t PixelAt(cairo_surface_t* image, int x, int y) {
  // Drawing that cairo still holds back must reach the image memory before it is read directly.
  cairo_surface_flush(image);
  // The stride counts bytes and may exceed four per pixel, so the row is found on the byte pointer
  // before the cast to 32-bit words.
  const unsigned char* row =
      cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  // The mask drops the top byte, which is alpha or unused. ARGB32 colours are premultiplied, so
  // half-transparent pure red reads as about 0x800000.
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
}

} // namespace korvel::test
