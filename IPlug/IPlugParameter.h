#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Kind of a parameter record; stored as a 32-bit integer.
enum class ParameterKind : std::int32_t { None = 0, Bool = 1, Int = 2, Enum = 3, Double = 4 };

// One entry of a parameter's display-text table.
struct DisplayText {
  static constexpr std::size_t kMaxLength = 31;
  std::int32_t value = 0;
  char text[kMaxLength + 1] = {};
};

// One automatable parameter: kind, range, step, the shape of the curve that maps the plain
// value (the parameter's own unit, minValue..maxValue) to the normalized value (0..1, the space
// hosts, controls and presets exchange), display texts and the current value.
//
// The record is defined once at construction (DefineDouble or DefineBool, then AddDisplayText);
// afterwards only the value changes. The value is an atomic double: every write replaces it in
// one store and the audio thread reads it without a lock. Everything else is written before the
// record is shared and read without locks. Serialising writers is the plug-in core's business.
//
// No operation stores a non-finite value: NaN is ignored (the value stays as it was) and
// infinities are clamped like any out-of-range value.
class IPlugParameter {
public:
  static constexpr std::size_t kMaxTextLength = 31;
  static constexpr int kMaxDisplayPrecision = 6;

  IPlugParameter() = default;
  IPlugParameter(const IPlugParameter&) = delete;
  IPlugParameter& operator=(const IPlugParameter&) = delete;

  // Initialises a continuous parameter. The group text is accepted and not kept. The maximum is
  // raised to at least minValue + step; a shape of 0.0 keeps the previous shape; the display
  // precision (0..6 decimals) follows from the step. Texts longer than 31 bytes are cut.
  void DefineDouble(const char* name, double defaultValue, double minValue, double maxValue,
                    double step, const char* label = "", const char* group = "",
                    double shape = 1.0);
  // Initialises a two-state parameter (range 0..1, step 1) and appends the display texts
  // (0, "off") and (1, "on").
  void DefineBool(const char* name, bool defaultValue, const char* label = "",
                  const char* group = "");

  // Appends an entry; an existing entry with the same value is kept (lookups find the first).
  void AddDisplayText(int value, const char* text);
  // Text of the first entry with this value, or "" when there is none.
  const char* DisplayTextFor(int value) const;
  // Text of entry `index` (its value through valueOut when not null); "" for an index out of
  // range.
  const char* DisplayTextAt(int index, int* valueOut) const;
  int DisplayTextCount() const { return static_cast<int>(displayTexts.size()); }
  // Value of the first entry whose text equals `text` byte for byte; false when none does.
  bool ValueForDisplayText(const char* text, int* valueOut) const;

  // [any thread]
  double Value() const { return value.load(std::memory_order_relaxed); }
  // Stores v clamped to minValue..maxValue; NaN is ignored.
  // [host or ui thread]
  void SetValue(double v);
  // Clamps n to 0..1, maps it to a plain value, snaps it to a multiple of step for every kind
  // but Double, clamps it to the range and stores it in one write; NaN is ignored.
  // [host or ui thread]
  void SetFromNormalized(double n);
  // minValue + n^shape * (maxValue - minValue), without snapping or clamping.
  double FromNormalized(double n) const;
  // The current value mapped to 0..1.
  // [any thread]
  double Normalized() const { return ToNormalized(Value()); }
  // v clamped to the range, mapped to 0..1 as ((v - min) / (max - min))^(1 / shape); 0 for NaN.
  double ToNormalized(double v) const;

  // Writes the display text of v (plain, or normalized when isNormalized) into out, a buffer of
  // outSize bytes (always terminated when outSize is at least 1). With useDisplayTexts, the first
  // display text whose value equals v truncated toward zero is shown when it is not empty;
  // otherwise v is printed with displayPrecision decimals, or rounded half away from zero to a
  // whole number when the precision is 0. With hertzDisplay, values below 1.0 (kHz) are shown as
  // whole Hz.
  void FormatValue(double v, bool isNormalized, char* out, std::size_t outSize,
                   bool useDisplayTexts) const;
  std::string FormatValue(double v, bool isNormalized, bool useDisplayTexts) const;
  // The plain value for a number typed in the unit the display showed for `shownValue`: with
  // hertzDisplay and a shown value below 1.0 (kHz) the number is in Hz.
  double PlainFromDisplayedNumber(double number, double shownValue) const;
  // The unit beside the current value: "Hz"/"kHz" with hertzDisplay, "" when a non-empty
  // display text stands for the value, otherwise the label.
  const char* UnitLabel() const;
  // The same for the plain value v, which FormatValue(v, false, true) shows.
  const char* UnitLabelFor(double v) const;

  ParameterKind Kind() const { return kind; }
  const char* Name() const { return name; }
  const char* Label() const { return label; }
  double MinValue() const { return minValue; }
  double MaxValue() const { return maxValue; }
  double Step() const { return step; }
  double Shape() const { return shape; }
  double DefaultValue() const { return defaultValue; }
  int DisplayPrecision() const { return displayPrecision; }
  bool CanAutomate() const { return canAutomate; }
  bool HertzDisplay() const { return hertzDisplay; }
  void SetHertzDisplay(bool enabled) { hertzDisplay = enabled; }

private:
  // First entry whose value equals v truncated toward zero, or null (also for v outside int).
  const DisplayText* FindDisplayText(double v) const;
  double Clamp(double v) const;

  ParameterKind kind = ParameterKind::None;
  std::atomic<double> value{0.0};
  double minValue = 0.0;
  double maxValue = 1.0;
  double step = 1.0;
  double shape = 1.0;
  double defaultValue = 0.0;
  std::int32_t displayPrecision = 0;
  char name[kMaxTextLength + 1] = {};
  char label[kMaxTextLength + 1] = {};
  bool canAutomate = true;
  bool hertzDisplay = false;
  std::vector<DisplayText> displayTexts;

  static_assert(std::atomic<double>::is_always_lock_free,
                "the audio thread reads parameter values without a lock");
};
