#pragma once

// The editor's graphics object as the plug-in core sees it. The plug-in core owns the attached
// graphics object, deletes it through the virtual destructor, and calls only the virtual members
// below, so the core needs no link to the graphics library.
class IGraphics {
public:
  IGraphics() = default;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;
  virtual ~IGraphics() = default;

  // Pushes one parameter's value into every control bound to it or linked to it, without
  // informing the plug-in back. A plain value (isNormalized false) is normalized first with the
  // parameter's own mapping. Any thread: host threads call it while the editor paints.
  virtual void UpdateControlsFromParameter(int paramIdx, double value, bool isNormalized) = 0;

  // Recomputes every control's rectangles from its design rectangle and the user scale and marks
  // all controls dirty without informing the plug-in. User-interface thread.
  virtual void RescaleControls() = 0;
};
