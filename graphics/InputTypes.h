#pragma once

// Input records the window hands to the graphics core and the core to controls.

// Buttons and modifier keys held during a mouse event.
struct MouseModifiers {
  bool left = false;  // left button held
  bool right = false; // right button held
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// Key codes given to controls. Digits and letters are contiguous; upper and
// lower case letters share a code.
enum KeyCode : int {
  kKeySpace = 0,
  kKeyUp = 1,
  kKeyDown = 2,
  kKeyLeft = 3,
  kKeyRight = 4,
  kKeyDigit0 = 5, // "0" to "9" are 5 to 14
  kKeyDigit9 = 14,
  kKeyA = 15, // "A" to "Z" are 15 to 40
  kKeyZ = 40,
};
