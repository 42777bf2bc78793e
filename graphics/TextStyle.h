#pragma once

// Colour and text style records of controls.

// Components 0..255 in the order alpha, red, green, blue.
struct Color {
  int alpha = 255;
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Color&) const = default;
};

// Font and colours a control uses for its text and for its text entry box.
struct TextStyle {
  enum Style : int { kNormal = 0, kBold = 1, kItalic = 2 };
  enum Align : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

  char font[32] = "Verdana"; // family name, NUL-terminated
  int size = 12;             // pixels
  int style = kNormal;
  int align = kAlignCenter;
  Color color{255, 0, 0, 0};
  Color entryBackground{255, 255, 255, 255};
  Color entryForeground{255, 0, 0, 0};
};
