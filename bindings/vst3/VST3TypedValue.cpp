#include "bindings/vst3/VST3TypedValue.h"

#include "IPlug/IPlugParameter.h"

#include <cstdlib>
#include <cstring>

namespace {

// The unit named after the number: the value a read-out in that unit would show (below 1 kHz
// for Hz, 1 kHz for kHz), or `current` when none is named.
double ShownValueFor(const char* rest, double current) {
  while (*rest == ' ')
    ++rest;
  if (std::strcmp(rest, "Hz") == 0) return 0.0;
  if (std::strcmp(rest, "kHz") == 0) return 1.0;
  return current;
}

} // namespace

bool PlainFromTypedText(const IPlugParameter& parameter, const std::string& text, double& plain) {
  if (parameter.Kind() == ParameterKind::Bool || parameter.Kind() == ParameterKind::Enum) {
    int found = 0;
    if (!parameter.ValueForDisplayText(text.c_str(), &found)) return false;
    plain = found;
    return true;
  }
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  const double shown =
      parameter.HertzDisplay() ? ShownValueFor(end, parameter.Value()) : parameter.Value();
  plain = parameter.PlainFromDisplayedNumber(number, shown);
  return true;
}
