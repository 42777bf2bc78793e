/*
 * Converts a parameter's value between its plain, normalized and displayed forms and stores it
 * within its range. The setters reject NaN, clamp, and then replace the atomic value in a single
 * store, so a reader never sees an intermediate result. FromNormalized and ToNormalized are
 * inverse curves inside the range, and FormatValue and UnitLabelFor apply the same hertz threshold
 * so that number and unit agree. The define calls and the display texts have to be finished before
 * other threads use the record.
 */
#include "IPlug/IPlugParameter.h"

#include "IPlug/BoundedText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// v truncated toward zero when it is representable as an int.
bool TruncateToInt(double v, int& out) {
  // Converting an out-of-range double to int is undefined, so it is tested first. The bounds are
  // one wider and exclusive because 2147483647.5 still truncates to a valid int. The negated form
  // also turns NaN away.
  if (!(v > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
        v < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
    return false;
  out = static_cast<int>(v);
  return true;
}

} // namespace

void IPlugParameter::DefineDouble(const char* newName, double newDefault, double newMin,
                                  double newMax, double newStep, const char* newLabel,
                                  const char* /*group*/, double newShape) {
  if (kind == ParameterKind::None) kind = ParameterKind::Double;
  CopyBoundedText(name, newName, kMaxTextLength);
  CopyBoundedText(label, newLabel, kMaxTextLength);
  value.store(newDefault);
  defaultValue = newDefault;
  minValue = newMin;
  step = newStep;
  displayPrecision = 0;
  // A range of 0 to 0 with step 1 becomes 0 to 1, which keeps the range above zero for a positive
  // step.
  maxValue = std::max(newMax, newMin + newStep);

  double s = newStep;
  // Counts the tenfold shifts needed to make the step whole: 0.25 goes to 2.5 and then 25, giving
  // 2 decimals. The limit stops steps that never come out whole.
  for (int i = 1; s != std::floor(s) && i <= kMaxDisplayPrecision; ++i) {
    displayPrecision = i;
    s *= 10.0;
  }
  if (newShape != 0.0) shape = newShape;
}

void IPlugParameter::DefineBool(const char* newName, bool newDefault, const char* newLabel,
                                const char* /*group*/) {
  if (kind == ParameterKind::None) kind = ParameterKind::Bool;
  CopyBoundedText(name, newName, kMaxTextLength);
  CopyBoundedText(label, newLabel, kMaxTextLength);
  const double plain = newDefault ? 1.0 : 0.0;
  value.store(plain);
  defaultValue = plain;
  minValue = 0.0;
  maxValue = 1.0;
  step = 1.0;
  displayPrecision = 0;
  shape = 1.0;
  AddDisplayText(0, "off");
  AddDisplayText(1, "on");
}

// Growing the vector can move its entries, so text pointers handed out by the lookups do not
// survive this call.
void IPlugParameter::AddDisplayText(int entryValue, const char* text) {
  DisplayText entry;
  entry.value = entryValue;
  CopyBoundedText(entry.text, text, DisplayText::kMaxLength);
  displayTexts.push_back(entry);
}

const char* IPlugParameter::DisplayTextFor(int entryValue) const {
  for (const DisplayText& entry : displayTexts)
    if (entry.value == entryValue) return entry.text;
  return "";
}

const char* IPlugParameter::DisplayTextAt(int index, int* valueOut) const {
  if (index < 0 || index >= DisplayTextCount()) return "";
  const DisplayText& entry = displayTexts[static_cast<std::size_t>(index)];
  if (valueOut != nullptr) *valueOut = entry.value;
  return entry.text;
}

bool IPlugParameter::ValueForDisplayText(const char* text, int* valueOut) const {
  if (text == nullptr) return false;
  for (const DisplayText& entry : displayTexts) {
    if (std::strcmp(entry.text, text) == 0) {
      if (valueOut != nullptr) *valueOut = entry.value;
      return true;
    }
  }
  return false;
}

// NaN passes through both comparisons unchanged, so callers test for it themselves.
double IPlugParameter::Clamp(double v) const {
  if (v < minValue) return minValue;
  return std::min(v, maxValue);
}

void IPlugParameter::SetValue(double v) {
  if (std::isnan(v)) return;
  value.store(Clamp(v));
}

void IPlugParameter::SetFromNormalized(double n) {
  if (std::isnan(n)) return;
  double v = FromNormalized(std::clamp(n, 0.0, 1.0));
  // Snaps to multiples of step counted from zero, not from the minimum. For a switch, 0.5 gives 1
  // and 0.49 gives 0.
  if (kind != ParameterKind::Double) v = std::floor(v / step + 0.5) * step;
  // A step of 0 makes the snapping yield NaN, which is dropped here. The clamp afterwards is
  // needed because rounding can pass the maximum: 2.5 with step 1 rounds to 3.
  if (std::isnan(v)) return;
  value.store(Clamp(v));
}

// With range 0 to 100 and shape 2, 0.5 gives 25, and ToNormalized(25) gives 0.5 back.
double IPlugParameter::FromNormalized(double n) const {
  return minValue + std::pow(n, shape) * (maxValue - minValue);
}

double IPlugParameter::ToNormalized(double v) const {
  if (std::isnan(v)) return 0.0;
  const double range = maxValue - minValue;
  // Avoids dividing by an empty range; the negated test also catches a NaN range.
  if (!(range > 0.0)) return 0.0;
  return std::pow((Clamp(v) - minValue) / range, 1.0 / shape);
}

const DisplayText* IPlugParameter::FindDisplayText(double v) const {
  int whole = 0;
  if (!TruncateToInt(v, whole)) return nullptr;
  for (const DisplayText& entry : displayTexts)
    if (entry.value == whole) return &entry;
  return nullptr;
}

void IPlugParameter::FormatValue(double v, bool isNormalized, char* out, std::size_t outSize,
                                 bool useDisplayTexts) const {
  if (out == nullptr || outSize == 0) return;
  if (isNormalized) v = FromNormalized(v);

  bool wholeNumber = displayPrecision < 1;
  // 0.25 kHz becomes 250 and prints without decimals, whatever the step's precision.
  if (hertzDisplay && v < 1.0) {
    v *= 1000.0;
    wholeNumber = true;
  }

  if (useDisplayTexts && !displayTexts.empty()) {
    const DisplayText* entry = FindDisplayText(v);
    if (entry != nullptr && entry->text[0] != '\0') {
      // The limit leaves one byte of the buffer for the terminator.
      CopyBoundedText(out, entry->text, outSize - 1);
      return;
    }
  }

  if (wholeNumber) {
    // std::round rounds halves away from zero; adding 0.0 turns -0 into 0.
    std::snprintf(out, outSize, "%.0f", std::round(v) + 0.0);
  } else {
    std::snprintf(out, outSize, "%.*f", displayPrecision, v);
  }
}

std::string IPlugParameter::FormatValue(double v, bool isNormalized, bool useDisplayTexts) const {
  // Longer text is cut to 63 characters; a display text of at most 31 always fits.
  char text[64];
  FormatValue(v, isNormalized, text, sizeof text, useDisplayTexts);
  return text;
}

double IPlugParameter::PlainFromDisplayedNumber(double number, double shownValue) const {
  return hertzDisplay && shownValue < 1.0 ? number / 1000.0 : number;
}

const char* IPlugParameter::UnitLabel() const {
  return UnitLabelFor(Value());
}

const char* IPlugParameter::UnitLabelFor(double v) const {
  if (hertzDisplay) return v < 1.0 ? "Hz" : "kHz";
  if (displayTexts.empty()) return label;
  const DisplayText* entry = FindDisplayText(v);
  // An entry with empty text counts as no entry, as in FormatValue, so the number keeps its label.
  if (entry != nullptr && entry->text[0] != '\0') return "";
  return label;
}
