#pragma once

// A rectangle in editor pixels. All four members exactly 0.0 make the empty
// rectangle: it never intersects anything, and a union with it yields the other.
struct Rect {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;

  bool IsEmpty() const { return left == 0.0 && top == 0.0 && right == 0.0 && bottom == 0.0; }
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  // The smallest rectangle holding both; the other one when either is empty.
  Rect Union(const Rect& other) const {
    if (IsEmpty()) return other;
    if (other.IsEmpty()) return *this;
    return {left < other.left ? left : other.left, top < other.top ? top : other.top,
            right > other.right ? right : other.right,
            bottom > other.bottom ? bottom : other.bottom};
  }
  bool operator==(const Rect&) const = default;
};
