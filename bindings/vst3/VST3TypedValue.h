#pragma once

#include <string>

class IPlugParameter;

// A text a user typed into a host's field for `parameter`, read as the editor's entry box reads
// a committed text: a switch by its display texts, a number by its leading numeric part in the
// unit the read-out shows for the current value (Hz below 1 kHz on a kHz parameter with a Hz
// display). A number followed by "Hz" or "kHz" is read in that unit, so a host's own text of a
// value ("700 Hz") reads back as that value. False when a switch's text names no state.
bool PlainFromTypedText(const IPlugParameter& parameter, const std::string& text, double& plain);
