#pragma once

// The foundation of the VST3 binary interface as Korvel uses it on Linux: the scalar types, the
// result codes, interface identifiers, the reference-counted root interface, the plug-in base
// interface and the byte stream hosts hand states through. Every interface is a class of pure
// virtual functions whose declaration order is the vtable order; on Linux the methods use the
// platform's ordinary calling convention.

#include <cstdint>
#include <cstring>

namespace vst3 {

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TBool = std::uint8_t;
using tresult = std::int32_t;
// A C string naming an interface id or a class id (16 bytes, not terminated).
using FIDString = const char8*;

// Result codes of the non-COM platforms.
enum Result : tresult {
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

// A 16-byte interface or class id. Off Windows the four 32-bit words of an id are stored one
// after the other, each most significant byte first (not the COM GUID layout).
using TUID = char8[16];

struct Uid {
  std::uint8_t bytes[16];

  static constexpr Uid FromWords(uint32 a, uint32 b, uint32 c, uint32 d) {
    return Uid{{Byte(a, 24), Byte(a, 16), Byte(a, 8), Byte(a, 0), Byte(b, 24), Byte(b, 16),
                Byte(b, 8), Byte(b, 0), Byte(c, 24), Byte(c, 16), Byte(c, 8), Byte(c, 0),
                Byte(d, 24), Byte(d, 16), Byte(d, 8), Byte(d, 0)}};
  }
  bool Matches(const void* id) const { return id && std::memcmp(bytes, id, 16) == 0; }
  const char8* Text() const { return reinterpret_cast<const char8*>(bytes); }
  void CopyTo(TUID out) const { std::memcpy(out, bytes, 16); }

private:
  static constexpr std::uint8_t Byte(uint32 word, int shift) {
    return static_cast<std::uint8_t>((word >> shift) & 0xFF);
  }
};

class FUnknown {
public:
  virtual tresult queryInterface(const TUID iid, void** object) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
  static constexpr Uid iid = Uid::FromWords(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

protected:
  ~FUnknown() = default;
};

class IPluginBase : public FUnknown {
public:
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
  static constexpr Uid iid = Uid::FromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

protected:
  ~IPluginBase() = default;
};

class IBStream : public FUnknown {
public:
  enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
  static constexpr Uid iid = Uid::FromWords(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

protected:
  ~IBStream() = default;
};

// The name of a host (IHostApplication::getName) or a parameter text: 128 UTF-16 units with a
// terminating zero.
using String128 = char16[128];

class IHostApplication : public FUnknown {
public:
  virtual tresult getName(String128 name) = 0;
  virtual tresult createInstance(TUID cid, TUID iid, void** object) = 0;
  static constexpr Uid iid = Uid::FromWords(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

protected:
  ~IHostApplication() = default;
};

} // namespace vst3
