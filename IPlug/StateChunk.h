#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A growable byte string holding a plug-in state: typed appends and typed reads at a position.
//
// Layout: 32-bit signed integers as 4 bytes and doubles as 8 bytes of IEEE 754 binary64, both
// little-endian, with no padding and no type tags; a text is a 32-bit signed length n followed
// by exactly n bytes, without terminator. Positions are byte offsets; every read returns the
// position after what it read, or -1 when the value does not fit (a read at a negative position
// fails, so -1 propagates through a chain of reads).
//
// Copying a chunk copies its bytes. A chunk is not shared between threads.
class StateChunk {
public:
  // Sizes are ints; a chunk never grows beyond this.
  static constexpr int kMaxSize = 0x7fffffff;

  StateChunk() = default;

  int Size() const { return static_cast<int>(bytes.size()); }
  const std::uint8_t* Data() const { return bytes.data(); }
  std::uint8_t* Data() { return bytes.data(); }
  void Clear() { bytes.clear(); }
  // New bytes are zero; a negative size gives an empty chunk.
  void Resize(int size);

  // Each append returns the new size, or -1 (chunk unchanged) when it would exceed kMaxSize.
  int Append(std::int32_t v);
  int Append(double v);
  // The text's length (bytes before its terminator) and its bytes; null appends "".
  int AppendString(const char* text);
  int AppendString(std::string_view text);
  // Raw bytes, e.g. a chunk handed over by a host; a negative size or null data appends nothing.
  int AppendBytes(const void* data, int size);

  // Reads leave `out` unchanged when they fail.
  int ReadAt(int pos, std::int32_t& out) const;
  int ReadAt(int pos, double& out) const;
  // A negative stored length, or one that points past the end, fails.
  int ReadStringAt(int pos, std::string& out) const;

private:
  // Makes room for `extra` more bytes; false when the size would exceed kMaxSize.
  bool Reserve(int extra);
  int AppendRaw(const void* data, int size);
  // pos + width when that many bytes are there from a non-negative pos, else -1.
  int EndOfField(int pos, int width) const;

  std::vector<std::uint8_t> bytes;
};
