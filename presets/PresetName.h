#pragma once

#include <string>

// Which names a preset can have. A name is the first field of its file's one line and the stem
// of its file name, so it can hold neither the field separator (a comma), a line break or any
// other control character, nor a path separator; "." and ".." name folders, and an empty name
// names nothing. The editor's save dialog and `korvel-host presets save` refuse the same names
// with the same message.
namespace PresetName {

// True when `name` can be a preset's name; otherwise false with the message for the user, e.g.
// "Warm, bright" cannot be a preset name: it holds a comma, which separates a preset file's
// fields. Control characters in the name are shown as \xNN.
bool Check(const std::string& name, std::string& refusal);

} // namespace PresetName
