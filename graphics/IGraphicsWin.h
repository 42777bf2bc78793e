#pragma once

// The native side of the graphics core on our window-system layer: the editor
// window as a child of a host window, messages turned into routing calls, the
// timer-driven redraw, the mouse cursor, the resize of the host's window chain,
// the text entry box (TextEntryBox), and the dialogs and popups (popup menus,
// file and folder dialogs, colour chooser, clipboard, URLs, message boxes,
// standard folders; IGraphicsWinDialogs.cpp).
//
// It runs on whatever window system is current (korvel::window::
// CurrentWindowSystem); without one no window opens. Everything here runs on the
// ui thread but what is tagged otherwise.

#include "graphics/IGraphics.h"
#include "graphics/TextEntryBox.h"
#include "platform/window/WindowSystem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class IGraphicsWin : public IGraphics {
public:
  static constexpr const char* kWindowClassName = "IPlugWndClass";
  static constexpr const char* kWindowTitle = "IPlug";
  static constexpr int kRedrawTimerId = 2;
  static constexpr std::size_t kMaxPathLength = 255;

  IGraphicsWin(IPlugBase* plug, int width, int height, int frameRate);
  // Closes the window when it is open.
  ~IGraphicsWin() override;

  // int(1000 / frameRate) milliseconds, or 15 when that is below 20.
  static int TimerPeriodFor(int frameRate);
  // Editor windows open in this process; the window class exists while it is above 0.
  static int OpenWindowCount();
  // The address inside the plug-in module used to find its file (GetPluginPath);
  // the module's own code by default.
  static void SetModuleAddress(const void* address);

  // [any thread]
  void UpdateControlsFromParameter(int paramIdx, double value, bool isNormalized) override;
  // [ui thread]
  void RescaleControls() override;
  void CancelTextEntry() override;
  // Resizes the controls and tells the host (IGraphics), then grows the editor
  // window and, unless the plug-in format is 1, its parent and grandparent by the
  // same amounts (an MDI child's chain is not followed).
  void Resize(int w, int h) override;
  bool IsWindowOpen() const override { return window != NativeWindow::None; }
  const char* DrawingApiName() const override { return "cairo"; }
  int ShowMessageBox(const char* text, const char* caption, int type) override;
  void CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect,
                       const char* initialText, IPlugParameter* param) override;
  PopupMenu* ShowPopupMenu(PopupMenu& menu, const Rect& rect) override;
  void GetHostPath(std::string& path) override;
  void GetPluginPath(std::string& path) override;
  void GetDesktopPath(std::string& path) override;
  void GetAppDataPath(std::string& path, bool system) override;
  void PromptForFile(std::string& fileName, int action, std::string& directory,
                     const char* extensions) override;
  bool PromptForColor(Color& color, const char* prompt) override;
  bool OpenUrl(const char* url, const char* caption, const char* confirmText,
               const char* errorText) override;
  NativeWindow OpenWindow(NativeWindow parent) override;
  NativeWindow GetWindow() const override { return window; }
  void CloseWindow() override;
  bool GetTextFromClipboard(std::string& text) override;
  void HideMouseCursor() override;
  void ShowMouseCursor() override;

  const IControl* TextEntryControl() const override { return textEntry.Control(); }
  int GetTextEntryState() const { return textEntry.GetState(); }
  NativeWindow GetTextEntryWindow() const { return textEntry.Window(); }

protected:
  // One tick of the redraw timer: text entry completion, then the dirty repaint.
  void OnTimerTick();

private:
  static std::intptr_t WindowProcedure(NativeWindow hwnd, korvel::window::Message& message);
  static std::intptr_t TextEntryProcedure(NativeWindow hwnd, korvel::window::Message& message);
  std::intptr_t HandleMessage(korvel::window::Message& message);
  // Mouse moves, presses, releases, double clicks and the wheel.
  std::intptr_t HandleMouseMessage(korvel::window::Message& message);
  MouseModifiers ModifiersFrom(const korvel::window::Message& message) const;
  void RedrawDirty();
  // Drops everything tied to the editor window, which is closing or already gone.
  void ForgetWindow();
  korvel::window::WindowSystem* System() const;

  NativeWindow window = NativeWindow::None;
  TextEntryBox textEntry;
  std::unique_ptr<std::array<korvel::window::Rgb, 16>> customColors;
  std::uint32_t processId = 0;
  NativeWindow parentWindow = NativeWindow::None;
  NativeWindow mainWindow = NativeWindow::None;
  std::string mainWindowClassName;
  // A button press went to the text entry box (commit or cancel), so its release is not a
  // control's either.
  bool releaseSwallowed = false;
};
