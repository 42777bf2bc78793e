#pragma once

class IPlugParameter;

// Reading a value a user typed for a parameter, for every place that takes one: the editor's
// entry box and the bindings' text-to-value calls.
//
// A switch or a list reads its display texts ("off", "on"). Any other parameter reads the
// text's leading number (C locale, leading white space skipped), in the unit the parameter shows
// for `shownValue`. A parameter shown in Hz below 1 kHz and in kHz from there (hertzDisplay)
// also takes the other unit when the number is out of range in the shown one and in range in the
// other ("500" with 4.1 kHz shown is 500 Hz; "2.5" with 700 Hz shown is 2.5 kHz); a unit typed
// after the number ("Hz", "k", "kHz") is taken as written. A number out of range in both units
// keeps the shown unit; the caller clamps. False, with plainValue untouched, for text that holds
// no such number or display text (or a number that is not finite).
bool ParseParameterText(const IPlugParameter& parameter, const char* text, double shownValue,
                        double& plainValue);
// The same, for text read against the parameter's current value.
bool ParseParameterText(const IPlugParameter& parameter, const char* text, double& plainValue);
