/*
 * Converts a preset to and from its one-line text. Parse and FirstUnreadableField cut the line and
 * split it at commas in the same way, so a position reported by one matches the field the other
 * reads. Parse reports no problem and substitutes a usable number, so a caller that wants to
 * refuse a damaged file has to ask FirstUnreadableField as well.
 */
#include "presets/PresetFile.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <locale>
#include <sstream>

namespace PresetFile {
namespace {

// strtod follows the process locale, which a host may have changed; preset files always use ".".
double ParseNumberInCLocale(const std::string& field, char** end = nullptr) {
  // Created once, on the first call, and kept for the life of the process, so later conversions
  // allocate no locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(field.c_str(), end, cLocale);
}

// A newline is not listed because both readers cut the text at the first one before splitting it.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsOneFiniteNumber(const std::string& field) {
  char* end = nullptr;
  const double v = ParseNumberInCLocale(field, &end);
  // An unmoved end means no number was found, as with "" or "abc"; "inf", "nan" and an overflowing
  // "1e999" do convert and fail the finite test.
  if (end == field.c_str() || !std::isfinite(v)) return false;
  for (; *end != '\0'; ++end)
    if (!IsSpace(*end)) return false;
  return true;
}

double ToNormalizedValue(const std::string& field) {
  const double v = ParseNumberInCLocale(field);
  // "1e999" overflows to infinity and so becomes 0, while "1.7" becomes 1.
  if (!std::isfinite(v) || !(v > 0.0)) return 0.0; // also turns -0 into +0
  return v < 1.0 ? v : 1.0;
}

} // namespace

std::string Format(const PresetData& preset) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << preset.name << ',' << preset.note1 << ',' << preset.note2 << ',';
  for (double v : preset.values)
    out << v << ',';
  return std::move(out).str();
}

PresetData Parse(std::string_view text, int parameterCount) {
  const std::string_view line = text.substr(0, text.find('\n'));
  PresetData preset;
  int fieldIndex = 0;
  std::size_t begin = 0;
  // A comma closes a field; only text after the last comma opens one more, so the trailing comma
  // of a well-formed line gives no empty last field.
  while (begin < line.size()) {
    std::size_t end = line.find(',', begin);
    if (end == std::string_view::npos) end = line.size();
    std::string field(line.substr(begin, end - begin));
    switch (fieldIndex) {
    case 0:
      preset.name = std::move(field);
      break;
    case 1:
      preset.note1 = std::move(field);
      break;
    case 2:
      preset.note2 = std::move(field);
      break;
    default:
      preset.values.push_back(ToNormalizedValue(field));
      break;
    }
    ++fieldIndex;
    begin = end + 1;
  }
  // The sign is tested first because a negative count cast to size_t would become a huge size.
  if (parameterCount > 0 && preset.values.size() < static_cast<std::size_t>(parameterCount))
    preset.values.resize(static_cast<std::size_t>(parameterCount), 0.0);
  return preset;
}

int FirstUnreadableField(std::string_view text) {
  const std::string_view line = text.substr(0, text.find('\n'));
  int position = 0;
  std::size_t begin = 0;
  while (begin < line.size()) {
    std::size_t end = line.find(',', begin);
    const bool last = end == std::string_view::npos;
    if (last) end = line.size();
    ++position;
    const std::string field(line.substr(begin, end - begin));
    // Name and notes may hold any text. For "Warm, bright,n1,n2,0.5," the fourth field is "n2", so
    // 4 is returned.
    if (position > 3 && !IsOneFiniteNumber(field)) {
      bool blank = true;
      for (const char c : field)
        blank = blank && IsSpace(c);
      // A blank field between two commas is still reported; only the tail after the last comma may
      // be blank.
      if (!(last && blank)) return position;
    }
    begin = end + 1;
  }
  return 0;
}

} // namespace PresetFile
