#pragma once

#include "presets/PresetData.h"

#include <string>
#include <string_view>

// The text form of a preset file: one line "name,note1,note2,v0,v1,...," with every field
// followed by a comma, no quoting and no line terminator.
namespace PresetFile {

// The file content for a preset. Values are written as a default C++ stream writes a double
// (six significant digits, %g notation), always with "." as the decimal separator.
std::string Format(const PresetData& preset);

// Reads the first line of a file's text. Missing strings stay empty and values missing up to
// parameterCount are 0.0; values beyond it are kept. A value field is converted like strtod in
// the C locale; one that is not finite becomes 0 and any other is clamped into 0..1, so a damaged
// file never yields a value a parameter cannot take.
PresetData Parse(std::string_view text, int parameterCount);

// The position (1-based, counting the name as 1) of the first value field of the first line that
// is not one finite number, white space around it aside; 0 when every value field is one. White
// space alone after the last comma (the carriage return of a Windows line end) is no field. Such
// a file cannot be read as its writer meant it: a comma in a name moves every value one field on.
int FirstUnreadableField(std::string_view text);

} // namespace PresetFile
