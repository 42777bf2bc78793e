#pragma once

#include "host/PluginInstance.h"

#include <string>
#include <vector>

// One automation lane as a host draws it, from "NAME=T:V[,T:V]...": a parameter's value over
// time in its own units (V as for --set, "on"/"off" for switches), T in seconds from the start.
// The value runs in straight lines from point to point, holds before the first point and after
// the last, and two points at one time make a step there. A discrete parameter (a switch) takes
// the whole value nearest to the line.
class AutomationLane {
public:
  // Reads the lane's shape: a name, at least one point, times that are numbers from 0 up and
  // never go back (a time may come twice, for a step, not three times). False with the reason,
  // which names the lane.
  static bool Parse(const std::string& text, AutomationLane& lane, std::string& error);
  // Finds the parameter (by name in any case, or by host id) and reads every value in its units
  // and range. False with the reason, which names the lane.
  bool Bind(const PluginInstance& instance, std::string& error);

  const std::string& Text() const { return text; }
  // Null before Bind.
  const PluginInstance::Parameter* Target() const { return target; }
  // The value at `seconds`, after Bind.
  double ValueAt(double seconds) const;

private:
  struct Point {
    double seconds = 0.0;
    std::string valueText;
    double value = 0.0;
  };

  std::string text;
  std::string name;
  std::vector<Point> points;
  const PluginInstance::Parameter* target = nullptr;
  bool discrete = false;
};
