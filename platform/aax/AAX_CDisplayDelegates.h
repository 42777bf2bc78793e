#pragma once

#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_IDisplayDelegate.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The library's display delegates: a number with a fixed count of decimals, a unit appended to
// another delegate's text, a table of texts for whole values, and the two words of a switch.

template <typename T, int Precision = 2>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", Precision, static_cast<double>(value));
    text->Set(buffer);
    return true;
  }
};

// The inner delegate's text directly followed by the unit (no space).
template <typename T>
class AAX_CUnitDisplayDelegateDecorator : public AAX_IDisplayDelegate<T> {
public:
  AAX_CUnitDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& inner, const char* unit)
      : inner(inner.Clone()), unit(unit ? unit : "") {}
  AAX_CUnitDisplayDelegateDecorator(const AAX_CUnitDisplayDelegateDecorator& other)
      : inner(other.inner->Clone()), unit(other.unit) {}
  AAX_CUnitDisplayDelegateDecorator& operator=(const AAX_CUnitDisplayDelegateDecorator&) = delete;

  AAX_IDisplayDelegate<T>* Clone() const override {
    return new AAX_CUnitDisplayDelegateDecorator(*this);
  }
  bool ValueToString(T value, AAX_CString* text) const override {
    if (!inner->ValueToString(value, text)) return false;
    text->Append(unit);
    return true;
  }
  const char* Unit() const override { return unit.c_str(); }

private:
  std::unique_ptr<AAX_IDisplayDelegate<T>> inner;
  std::string unit;
};

// A text per whole value; the first entry for a value wins. Values without an entry are shown as
// the whole number.
template <typename T>
class AAX_CStringDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
  void AddText(T value, const char* text) { entries.emplace_back(value, text ? text : ""); }
  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CStringDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override {
    for (const auto& [entryValue, entryText] : entries) {
      if (entryValue == value) {
        text->Set(entryText.c_str());
        return true;
      }
    }
    text->Set(std::to_string(static_cast<long long>(value)).c_str());
    return true;
  }

private:
  std::vector<std::pair<T, std::string>> entries;
};

template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
  AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
      : falseText(falseText), trueText(trueText) {}
  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override {
    text->Set(value != static_cast<T>(0) ? trueText.c_str() : falseText.c_str());
    return true;
  }

private:
  std::string falseText;
  std::string trueText;
};
