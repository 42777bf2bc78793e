#pragma once

#include "platform/vst3/Vst3View.h"
#include "platform/window/WindowTypes.h"

#include <atomic>

class IPlugVST3;

// The plug-in's editor as a VST3 view embedded in the host's X11 window. The host's run loop
// (from the frame) drives it: an event handler on the X connection's descriptor and a timer for
// the redraw tick each dispatch the X11 screen every open view of the module shares, so the view
// runs on the host's thread and has none of its own. The view is resizable between the editor's
// user scales, at the editor's aspect ratio; a size the editor asks for (its corner resizer)
// goes to the host through the frame's resizeView. The pixel density is the host's content scale
// factor when it gives one (before or after attaching; an open editor is laid out again and asks
// the frame for its new size), otherwise the screen's (Xft.dpi).
class IPlugVST3View final : public vst3::IPlugView,
                            public vst3::IPlugViewContentScaleSupport,
                            public vst3::linux_loop::IEventHandler,
                            public vst3::linux_loop::ITimerHandler {
public:
  // The redraw tick's period the view asks the host's timer for.
  static constexpr vst3::uint64 kTimerMilliseconds = 10;
  // The editor's user scales (its corner resizer's range).
  static constexpr double kMinUserScale = 1.0;
  static constexpr double kMaxUserScale = 1.5;
  // The content scale factors taken from a host; the editor draws at no less than 1.0.
  static constexpr double kMinContentScale = 0.5;
  static constexpr double kMaxContentScale = 4.0;

  // Holds a reference to `plug` until the view is destroyed.
  explicit IPlugVST3View(IPlugVST3& plug);
  IPlugVST3View(const IPlugVST3View&) = delete;
  IPlugVST3View& operator=(const IPlugVST3View&) = delete;

  vst3::tresult queryInterface(const vst3::TUID iid, void** object) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
  // Needs the frame (set before) to offer the run loop.
  vst3::tresult attached(void* parent, vst3::FIDString type) override;
  vst3::tresult removed() override;
  vst3::tresult onWheel(float) override { return vst3::kResultFalse; }
  vst3::tresult onKeyDown(vst3::char16, vst3::int16, vst3::int16) override {
    return vst3::kResultFalse;
  }
  vst3::tresult onKeyUp(vst3::char16, vst3::int16, vst3::int16) override {
    return vst3::kResultFalse;
  }
  vst3::tresult getSize(vst3::ViewRect* size) override;
  vst3::tresult onSize(vst3::ViewRect* newSize) override;
  vst3::tresult onFocus(vst3::TBool) override { return vst3::kResultOk; }
  vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
  vst3::tresult canResize() override { return vst3::kResultTrue; }
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

  // A factor that is not a number from kMinContentScale to kMaxContentScale is refused.
  vst3::tresult setContentScaleFactor(float factor) override;

  void onFDIsSet(vst3::linux_loop::FileDescriptor fd) override;
  void onTimer() override;

  // The editor asks for a new size: the host's frame is asked to resize the view.
  // [ui thread]
  void RequestSize(int width, int height);
  korvel::window::WindowHandle Window() const { return window; }

private:
  ~IPlugVST3View();
  void Detach();
  // The user scale a width gives, within the editor's range.
  double ScaleForWidth(int width) const;

  IPlugVST3& plug;
  std::atomic<vst3::uint32> references{1};
  vst3::IPlugFrame* frame = nullptr;
  vst3::linux_loop::IRunLoop* runLoop = nullptr;
  korvel::window::WindowHandle window = korvel::window::WindowHandle::None;
  bool screenHeld = false;
  bool resizingFromHost = false;
};
