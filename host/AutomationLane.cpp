#include "host/AutomationLane.h"

#include "host/Commands.h"

#include <cmath>
#include <cstdlib>

namespace {

bool ParseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(seconds) &&
         seconds >= 0.0;
}

} // namespace

bool AutomationLane::Parse(const std::string& text, AutomationLane& lane, std::string& error) {
  const std::string named = "--automate \"" + HostCommands::Printable(text) + "\": ";
  lane = AutomationLane{};
  lane.text = text;
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    error = named + "give NAME=T:V[,T:V]... (seconds and values)";
    return false;
  }
  lane.name = text.substr(0, equals);
  std::size_t start = equals + 1;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string point = text.substr(start, comma - start);
    const std::size_t colon = point.find(':');
    Point parsed;
    if (colon == std::string::npos || colon + 1 == point.size() ||
        !ParseSeconds(point.substr(0, colon), parsed.seconds)) {
      error = named + "\"" + HostCommands::Printable(point) +
              "\" is no point T:V with a time of 0 seconds or more";
      return false;
    }
    parsed.valueText = point.substr(colon + 1);
    const std::size_t count = lane.points.size();
    const bool goesBack = count > 0 && parsed.seconds < lane.points.back().seconds;
    const bool thirdAtOneTime = count > 1 && parsed.seconds == lane.points[count - 2].seconds;
    if (goesBack || thirdAtOneTime) {
      error = named + "the times must increase (a time given twice makes a step), at \"" +
              HostCommands::Printable(point) + "\"";
      return false;
    }
    lane.points.push_back(parsed);
    start = comma + 1;
  }
  return true;
}

bool AutomationLane::Bind(const PluginInstance& instance, std::string& error) {
  const std::string named = "--automate \"" + HostCommands::Printable(text) + "\": ";
  target = instance.FindParameter(name);
  if (!target) {
    error = named + "unknown parameter \"" + HostCommands::Printable(name) +
            "\"; the parameters are: " + instance.ParameterNames() + " and Master Bypass";
    return false;
  }
  discrete = PluginInstance::IsDiscrete(*target);
  for (Point& point : points) {
    std::string reason;
    if (!instance.ParseReal(*target, point.valueText, point.value, reason)) {
      target = nullptr;
      error = named + reason;
      return false;
    }
  }
  return true;
}

double AutomationLane::ValueAt(double seconds) const {
  // The last point at or before the time; before the first point the first value holds.
  std::size_t at = 0;
  while (at + 1 < points.size() && points[at + 1].seconds <= seconds)
    ++at;
  const Point& from = points[at];
  double value = from.value;
  if (at + 1 < points.size() && seconds > from.seconds) {
    const Point& to = points[at + 1];
    value += (to.value - from.value) * (seconds - from.seconds) / (to.seconds - from.seconds);
  }
  return discrete ? std::round(value) : value;
}
