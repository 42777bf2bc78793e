/*
 * Turns typed text into a plain parameter value by one of two routes. Switches and lists look the
 * whole text up among their display texts. Other kinds parse a leading number, and with
 * hertzDisplay its unit comes from a typed suffix or, failing that, from the shown value and the
 * range. The result is written only on success and is not clamped here.
 */
#include "IPlug/ParameterText.h"

#include "IPlug/IPlugParameter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

enum class TypedUnit { None, Hertz, Kilohertz };

// The host may have changed the process locale; typed numbers always use ".".
double ParseNumberInCLocale(const char* text, const char** end) {
  // Created on the first call and reused by every later one.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  char* stop = nullptr;
  const double number = strtod_l(text, &stop, cLocale);
  *end = stop;
  return number;
}

TypedUnit UnitAfter(const char* rest) {
  while (std::isspace(static_cast<unsigned char>(*rest)))
    ++rest;
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  if (lower(rest[0]) == 'k') return TypedUnit::Kilohertz;
  // Hertz needs both letters; rest[1] is read only once rest[0] has matched, so the read never
  // passes the terminator.
  if (lower(rest[0]) == 'h' && lower(rest[1]) == 'z') return TypedUnit::Hertz;
  return TypedUnit::None;
}

bool InRange(const IPlugParameter& parameter, double v) {
  return v >= parameter.MinValue() && v <= parameter.MaxValue();
}

} // namespace

bool ParseParameterText(const IPlugParameter& parameter, const char* text, double shownValue,
                        double& plainValue) {
  if (text == nullptr) return false;
  if (parameter.Kind() == ParameterKind::Bool || parameter.Kind() == ParameterKind::Enum) {
    int found = 0;
    if (!parameter.ValueForDisplayText(text, &found)) return false;
    plainValue = found;
    return true;
  }
  const char* end = nullptr;
  const double number = ParseNumberInCLocale(text, &end);
  // strtod_l also accepts "inf" and "nan" and returns infinity on overflow; the finite check
  // rejects all three.
  if (end == text || !std::isfinite(number)) return false;
  if (!parameter.HertzDisplay()) {
    plainValue = number;
    return true;
  }
  // Plain values of a hertzDisplay parameter are in kHz.
  switch (UnitAfter(end)) {
  case TypedUnit::Hertz:
    plainValue = number / 1000.0;
    return true;
  case TypedUnit::Kilohertz:
    plainValue = number;
    return true;
  case TypedUnit::None:
    break;
  }
  const double inShownUnit = parameter.PlainFromDisplayedNumber(number, shownValue);
  // Shown in kHz the plain value is the number itself; the other unit is then Hz.
  const double inOtherUnit = inShownUnit == number ? number / 1000.0 : number;
  // With a range of 0.02 to 20 and 2.0 shown, "800" gives 800 and 0.8; only 0.8 is in range, so it
  // wins.
  plainValue = !InRange(parameter, inShownUnit) && InRange(parameter, inOtherUnit) ? inOtherUnit
                                                                                   : inShownUnit;
  return true;
}

bool ParseParameterText(const IPlugParameter& parameter, const char* text, double& plainValue) {
  return ParseParameterText(parameter, text, parameter.Value(), plainValue);
}
