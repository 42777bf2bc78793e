/*
 * Serialises values into a byte vector and reads them back by offset. The typed appends end in
 * AppendRaw, which asks Reserve for room first, so the size limit and the growth policy are
 * applied in one place. Reads copy bytes out only after EndOfField has found the whole field
 * inside the chunk. The bytes don't record field types, so a reader must ask for the fields in the
 * order they were appended.
 */
#include "IPlug/StateChunk.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "state chunks store values in the machine's little-endian layout");

namespace {

constexpr std::int64_t kGrowthUnit = 4096;
constexpr std::int64_t kMinReserve = 4096;
constexpr std::int64_t kMaxReserve = 4194304;
// Left free below each multiple of the growth unit for the allocator's own bookkeeping.
constexpr std::int64_t kAllocatorSlack = 96;

// Room for `required` bytes plus a reserve of half of it (4 KiB .. 4 MiB), rounded up to whole
// growth units less the allocator slack: always at least `required`, and growing geometrically
// so appends reallocate only occasionally.
std::int64_t GrownCapacity(std::int64_t required) {
  // For 100 required bytes the reserve is 4096, which gives 2 units and a capacity of 2 * 4096 -
  // 96 = 8096.
  const std::int64_t reserve = std::clamp(required / 2, kMinReserve, kMaxReserve);
  const std::int64_t units = (required + reserve + kGrowthUnit - 1) / kGrowthUnit;
  return std::min<std::int64_t>(units * kGrowthUnit - kAllocatorSlack, StateChunk::kMaxSize);
}

} // namespace

void StateChunk::Resize(int size) {
  bytes.resize(static_cast<std::size_t>(std::max(size, 0)));
}

bool StateChunk::Reserve(int extra) {
  // The sum is taken in 64 bits because two ints near kMaxSize would overflow an int.
  const std::int64_t required = static_cast<std::int64_t>(Size()) + extra;
  if (required > kMaxSize) return false;
  if (required > static_cast<std::int64_t>(bytes.capacity()))
    bytes.reserve(static_cast<std::size_t>(GrownCapacity(required)));
  return true;
}

int StateChunk::AppendRaw(const void* data, int size) {
  if (!Reserve(size)) return -1;
  const auto* first = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), first, first + size);
  return Size();
}

int StateChunk::Append(std::int32_t v) {
  return AppendRaw(&v, sizeof v);
}

int StateChunk::Append(double v) {
  return AppendRaw(&v, sizeof v);
}

int StateChunk::AppendString(const char* text) {
  return AppendString(std::string_view(text != nullptr ? text : ""));
}

int StateChunk::AppendString(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(kMaxSize) - sizeof(std::int32_t)) return -1;
  const auto length = static_cast<std::int32_t>(text.size());
  // Room for both parts is secured first, so neither append below can fail and leave a length
  // without its text.
  if (!Reserve(static_cast<int>(sizeof length) + length)) return -1;
  AppendRaw(&length, sizeof length);
  return AppendRaw(text.data(), length);
}

int StateChunk::AppendBytes(const void* data, int size) {
  if (data == nullptr || size <= 0) return Size();
  return AppendRaw(data, size);
}

int StateChunk::EndOfField(int pos, int width) const {
  // Comparing with Size() - pos avoids the overflow that pos + width could have with a huge stored
  // length.
  if (pos < 0 || width < 0 || pos > Size() || width > Size() - pos) return -1;
  return pos + width;
}

int StateChunk::ReadAt(int pos, std::int32_t& out) const {
  const int end = EndOfField(pos, sizeof out);
  if (end < 0) return -1;
  std::memcpy(&out, bytes.data() + pos, sizeof out);
  return end;
}

int StateChunk::ReadAt(int pos, double& out) const {
  const int end = EndOfField(pos, sizeof out);
  if (end < 0) return -1;
  std::memcpy(&out, bytes.data() + pos, sizeof out);
  return end;
}

int StateChunk::ReadStringAt(int pos, std::string& out) const {
  std::int32_t length = 0;
  const int textStart = ReadAt(pos, length);
  if (textStart < 0) return -1;
  // A negative length is rejected here as a negative width, before it is cast to an unsigned size.
  const int end = EndOfField(textStart, length);
  if (end < 0) return -1;
  out.assign(reinterpret_cast<const char*>(bytes.data()) + textStart,
             static_cast<std::size_t>(length));
  return end;
}
