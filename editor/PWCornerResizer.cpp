#include "editor/PWCornerResizer.h"

#include "editor/EditorSkin.h"
#include "graphics/IPlugGraphics.h"

#include <algorithm>
#include <cmath>

PWCornerResizer::PWCornerResizer(IPlugBase* plug, const Rect& rect)
    : PWControl(plug, rect), currentWidth(CurrentEditorWidth()) {}

PWCornerResizer::~PWCornerResizer() = default;

int PWCornerResizer::CurrentEditorWidth() const {
  return graphics ? static_cast<int>(std::lround(graphics->BaseWidth() * graphics->Scale())) : 0;
}

// Starting again from the real width discards any overshoot left by an earlier drag.
void PWCornerResizer::MouseDown(int x, int y, const MouseModifiers&) {
  lastMouseX = x;
  lastMouseY = y;
  currentWidth = CurrentEditorWidth();
}

void PWCornerResizer::MouseDrag(int x, int, int, int, const MouseModifiers&) {
  if (!graphics) return;
  currentWidth += x - lastMouseX;
  lastMouseX = x;
  // A step that would pass a limit stops the editor at the limit. The tracked width keeps
  // following the mouse, so the grip takes hold again only once the pointer is back in range;
  // out there the editor stays as it is.
  const int base = graphics->BaseWidth();
  const int smallest = static_cast<int>(std::ceil(base * kMinScale));
  const int largest = static_cast<int>(std::floor(base * kMaxScale));
  const int width = std::clamp(currentWidth, smallest, largest);
  if (width != currentWidth && width == graphics->Width()) return;
  const double s = static_cast<double>(width) / base;
  const int height = static_cast<int>(std::round(graphics->BaseHeight() * s));
  graphics->SetScale(s);
  graphics->Resize(width, height);
}

bool PWCornerResizer::Draw(cairo_t* cr) {
  const double left = drawLeft, top = drawTop;
  const double right = left + drawWidth, bottom = top + drawHeight;
  // The clip trims the shifted diagonals to the grip, and the restore keeps it from affecting
  // later drawing.
  cairo_save(cr);
  cairo_rectangle(cr, left, top, drawWidth, drawHeight);
  cairo_clip(cr);
  cairo_set_line_width(cr, ScaleLength(1));
  const auto lines = [&](cairo_pattern_t* color, double first) {
    cairo_set_source(cr, color);
    for (double k : {first, first + 5, first + 10}) {
      cairo_move_to(cr, left, bottom + ScaleLength(k));
      cairo_line_to(cr, right, top + ScaleLength(k));
    }
    cairo_stroke(cr);
  };
  lines(skin->steel, 0);
  lines(skin->midGrey, 1);
  cairo_restore(cr);
  return true;
}
