#pragma once

// A value that follows its target in a straight line over a fixed number of
// samples and lands exactly on it: the step that reaches the end sets the
// value to the target itself, so a ramp leaves no rounding residue behind and
// what runs afterwards is the plain static setting. A new target restarts the
// ramp from the value reached; the same target again changes nothing. Plain,
// for one thread.
class LinearRamp {
public:
  double Value() const { return value; }
  double Target() const { return target; }
  bool Moving() const { return remaining > 0; }

  // Straight to the target, no ramp.
  void Jump(double to) {
    value = target = to;
    remaining = 0;
  }
  // Towards `to` over `length` samples (at once for a length below 1).
  void Follow(double to, int length) {
    if (to == target) return;
    target = to;
    remaining = length;
    if (remaining <= 0) Jump(to);
  }
  // `samples` samples further along the line.
  void Advance(int samples) {
    if (remaining <= 0 || samples <= 0) return;
    if (samples >= remaining) {
      Jump(target);
      return;
    }
    value += (target - value) * samples / remaining;
    remaining -= samples;
  }

private:
  double value = 0.0;
  double target = 0.0;
  int remaining = 0;
};
