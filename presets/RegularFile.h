#pragma once

#include <cstddef>
#include <string>

// Reading a whole file that comes from the user's disk, where a name may stand for anything: only
// a regular file (a symbolic link to one is fine) of at most `limit` bytes is read. A FIFO, a
// device or a folder is refused without being opened for long or read, so a FIFO never blocks
// the caller and /dev/zero never fills its memory.
namespace RegularFile {

// True with the file's bytes; false with a short reason ("it is a folder", "it is not a regular
// file", "it is larger than N bytes", or the system's text), `bytes` then empty.
bool Read(const std::string& path, std::size_t limit, std::string& bytes, std::string& reason);

} // namespace RegularFile
