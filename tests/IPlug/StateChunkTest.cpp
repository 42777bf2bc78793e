/*
 * Checks the byte buffer behind the saved state. Appends return the new size and reads return the
 * position after the value, so calls can be chained through a chunk in the order it was written. A
 * read that does not fit returns -1 and leaves its output alone, which the tests probe with
 * damaged lengths and extreme positions. The rest covers resizing, copying and growth.
 */
#include "IPlug/StateChunk.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Copies the contents out, so that whole layouts can be compared in one expectation.
std::vector<std::uint8_t> Bytes(const StateChunk& chunk) {
  return {chunk.Data(), chunk.Data() + chunk.Size()};
}

// Builds a string record whose length field need not agree with the text behind it. The loop adds
// four bytes per count, so 2 gives eight letters 'A' (0x41).
StateChunk WithLength(std::int32_t length, int textBytes) {
  StateChunk chunk;
  chunk.Append(length);
  for (int i = 0; i < textBytes; ++i)
    chunk.Append(std::int32_t{0x41414141});
  return chunk;
}

// The sizes add up as 4, then 8 more for the double, then 4 + 2 for "ab" and 4 for each empty
// text. Saved states depend on this layout, so changing it would make existing ones unreadable.
TEST(StateChunk, ByteLayoutIsLittleEndianWithoutPadding) {
  StateChunk chunk;
  EXPECT_EQ(chunk.Append(std::int32_t{0x01020304}), 4);
  EXPECT_EQ(chunk.Append(1.0), 12);
  EXPECT_EQ(chunk.AppendString("ab"), 18);
  EXPECT_EQ(chunk.AppendString(""), 22) << "an empty text is only its length";
  EXPECT_EQ(chunk.AppendString(static_cast<const char*>(nullptr)), 26);

  const std::vector<std::uint8_t> expected = {0x04, 0x03, 0x02, 0x01, // int32
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, // 1.0
                                              0x02, 0x00, 0x00, 0x00, 'a',  'b', // "ab"
                                              0x00, 0x00, 0x00, 0x00,            // ""
                                              0x00, 0x00, 0x00, 0x00};           // null as ""
  EXPECT_EQ(Bytes(chunk), expected);

  std::int32_t i = 0;
  double d = 0.0;
  std::string text = "unchanged";
  // Each read starts where the last one ended; nothing in the chunk marks types, so the order must
  // match the appends.
  int pos = chunk.ReadAt(0, i);
  pos = chunk.ReadAt(pos, d);
  pos = chunk.ReadStringAt(pos, text);
  EXPECT_EQ(i, 0x01020304);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(chunk.ReadStringAt(pos, text), pos + 4);
  EXPECT_EQ(text, "");
}

// The chunk holds 12 bytes: a double at 8 would end at 16 and an int at 9 would end at 13. Near
// the int limit, position plus size would overflow if it were added before the check.
TEST(StateChunk, ReadsThatDoNotFitFailAndLeaveOutputUnchanged) {
  StateChunk chunk;
  chunk.Append(2.5);
  chunk.Append(std::int32_t{7});
  struct Case {
    const char* what;
    int pos;
    bool asDouble;
  };
  for (const Case& c :
       {Case{"negative position", -1, false}, Case{"double over the end", 8, true},
        Case{"int over the end", 9, false}, Case{"past the end", 13, false},
        Case{"position near the int limit", std::numeric_limits<int>::max() - 2, false},
        Case{"lowest position", std::numeric_limits<int>::min(), true}}) {
    std::int32_t i = -5;
    double d = -5.0;
    EXPECT_EQ(c.asDouble ? chunk.ReadAt(c.pos, d) : chunk.ReadAt(c.pos, i), -1) << c.what;
    EXPECT_EQ(i, -5) << c.what;
    EXPECT_EQ(d, -5.0) << c.what;
  }
  std::int32_t i = 0;
  EXPECT_EQ(chunk.ReadAt(8, i), 12) << "a value ending exactly at the end fits";
  EXPECT_EQ(i, 7);
}

TEST(StateChunk, StringLengthsThatDoNotFitFail) {
  struct Case {
    const char* what;
    std::int32_t length;
    int textWords;
  };
  // Eight bytes of text follow the length field, so a length of 9 is one too many. A word count of
  // -1 selects an empty chunk, which lacks even the length field.
  for (const Case& c : {Case{"length past the end", 9, 2}, Case{"negative length", -4, 2},
                        Case{"huge length", std::numeric_limits<std::int32_t>::max(), 2},
                        Case{"lowest length", std::numeric_limits<std::int32_t>::min(), 2},
                        Case{"no length at all", 0, -1}}) {
    StateChunk chunk = c.textWords < 0 ? StateChunk() : WithLength(c.length, c.textWords);
    std::string out = "unchanged";
    EXPECT_EQ(chunk.ReadStringAt(0, out), -1) << c.what;
    EXPECT_EQ(out, "unchanged") << c.what;
  }
  std::string out;
  EXPECT_EQ(WithLength(8, 2).ReadStringAt(0, out), 12);
  EXPECT_EQ(out, "AAAAAAAA");
  EXPECT_EQ(WithLength(8, 2).ReadStringAt(-1, out), -1);
}

TEST(StateChunk, ResizeCopyAndRawBytes) {
  StateChunk chunk;
  chunk.Append(std::int32_t{-1});
  // Growing keeps the four existing bytes and fills the new ones with zeros.
  chunk.Resize(6);
  EXPECT_EQ(Bytes(chunk), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));

  StateChunk copy = chunk;
  chunk.Clear();
  EXPECT_EQ(chunk.Size(), 0);
  EXPECT_EQ(copy.Size(), 6) << "copies own their bytes";

  const std::uint8_t raw[] = {1, 2, 3};
  EXPECT_EQ(copy.AppendBytes(raw, 3), 9);
  // A null source or a negative count appends nothing, and the returned size stays 9.
  EXPECT_EQ(copy.AppendBytes(nullptr, 3), 9);
  EXPECT_EQ(copy.AppendBytes(raw, -2), 9);
  EXPECT_EQ(copy.Data()[8], 3);
  // A negative size is treated as 0 and empties the chunk.
  copy.Resize(-3);
  EXPECT_EQ(copy.Size(), 0);
}

TEST(StateChunk, LargeAppendsKeepEveryByte) {
  // Sizes around the growth steps, where a capacity below the required size would lose data.
  for (int size : {4095, 4096, 4097, 8191, 100000}) {
    StateChunk chunk;
    // The 4-byte prefix shifts the payload, so even the smallest case ends at 4099, past 4096.
    chunk.Append(std::int32_t{size});
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(size));
    // Multiplying by the odd number 7 runs through all 256 byte values before repeating, so lost
    // or moved stretches are likely to show.
    for (std::size_t i = 0; i < payload.size(); ++i)
      payload[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(chunk.AppendBytes(payload.data(), size), size + 4);
    // A value after the payload checks that the chunk can still be appended to and read once it
    // has grown.
    chunk.Append(-0.5);
    EXPECT_EQ(std::memcmp(chunk.Data() + 4, payload.data(), payload.size()), 0) << size;
    double tail = 0.0;
    EXPECT_EQ(chunk.ReadAt(size + 4, tail), size + 12);
    EXPECT_EQ(tail, -0.5);
  }
}

} // namespace
