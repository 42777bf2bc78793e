#pragma once

// Basic types, result codes and records shared by the plug-in module and its host. Everything
// that crosses the module boundary is either a plain record from this header or a pointer to an
// abstract interface, so the two sides agree on layout without sharing any library code.

#include <cstddef>
#include <cstdint>

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;
using AAX_CPropertyValue = std::int32_t;
using AAX_CFieldIndex = std::int32_t;
using AAX_CParamID = const char*;

enum : AAX_Result {
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_INVALID_ARGUMENT = -20002,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_UNIMPLEMENTED = -20009,
  AAX_ERROR_UNKNOWN_EXCEPTION = -20042,
};

// What an entry point returns when an exception reached it.
inline constexpr AAX_Result AAX_ACF_UNEXPECTED = static_cast<AAX_Result>(0x8000FFFFu);

// A four-character code: the first character lands in the most significant byte, so 'DOR1' is
// 0x444F5231.
constexpr AAX_CTypeID AAX_FourCC(const char (&code)[5]) {
  return static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[3]));
}
static_assert(AAX_FourCC("DOR1") == 0x444F5231u);

// The AudioSuite id that means "no AudioSuite component".
inline constexpr AAX_CTypeID AAX_ID_NONE = AAX_FourCC("none");

// A stem format's low 16 bits are its channel count.
constexpr int AAX_STEM_FORMAT_CHANNEL_COUNT(std::int32_t stemFormat) {
  return static_cast<int>(static_cast<std::uint32_t>(stemFormat) & 0xFFFFu);
}

// Component properties the description sets and the host reads.
enum AAX_EProperty : std::int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_LatencyContribution = 56,
  // A flag the description always sets to 1; hosts record it with the other properties.
  AAX_eProperty_Flag60 = 60,
};

// Kinds of node a component declares for a field of its render record.
enum AAX_EMIDINodeType : std::int32_t {
  AAX_eMIDINodeType_LocalOutput = 0,
  AAX_eMIDINodeType_LocalInput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

// Creation procedures a description registers with AddProcPtr.
enum AAX_EProcPtrID : std::int32_t {
  AAX_eProcPtrID_Create_EffectParameters = 0,
  AAX_eProcPtrID_Create_EffectGUI = 1,
};

// How a parameter moves: in steps the host lists, or continuously.
enum AAX_EParameterType : std::int32_t {
  AAX_eParameterType_Discrete = 0,
  AAX_eParameterType_Continuous = 1,
};

// The C++ type of a parameter's value.
enum AAX_EParameterValueType : std::int32_t {
  AAX_eParameterValueType_Bool = 0,
  AAX_eParameterValueType_Int32 = 1,
  AAX_eParameterValueType_Double = 2,
};

// Who sent a value to UpdateParameterNormalizedValue.
enum AAX_EUpdateSource : std::int32_t {
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Automation = 1,
  AAX_eUpdateSource_Chunk = 2,
};

// A size or position: vertical first, horizontal second.
struct AAX_Point {
  float vert = 0.0f;
  float horz = 0.0f;
};

// The host's record of one plug-in chunk. fData is the start of a block the host allocates
// behind the header. On the way in to GetChunk, fSize holds the capacity of that block; on the
// way out it holds the number of bytes written. SetChunk and CompareActiveChunk read fSize bytes.
struct AAX_SPlugInChunk {
  std::int32_t fVersion = 0;
  AAX_CTypeID fChunkID = 0;
  std::uint32_t fSize = 0;
  unsigned char fData[8] = {};
};

// Bytes to allocate for a chunk record whose data block holds `capacity` bytes.
constexpr std::size_t AAX_SPlugInChunkAllocationSize(std::uint32_t capacity) {
  return offsetof(AAX_SPlugInChunk, fData) +
         (capacity > sizeof(AAX_SPlugInChunk::fData) ? capacity : sizeof(AAX_SPlugInChunk::fData));
}

// An interface identifier.
struct AAX_UID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend constexpr bool operator==(const AAX_UID& a, const AAX_UID& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.data4[i] != b.data4[i]) return false;
    return true;
  }
};

// The plug-in definition a host obtains from its collection after registration:
// {00EEF015-7FD0-11D6-8485-00306542A024}.
inline constexpr AAX_UID AAX_IID_PluginDefinition = {
    0x00EEF015, 0x7FD0, 0x11D6, {0x84, 0x85, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};

// Interfaces of this layer, asked for through QueryInterface.
inline constexpr AAX_UID AAX_IID_Collection = {
    0x4B52564C, 0x0001, 0x0001, {0x8C, 0x3E, 0x50, 0x57, 0x43, 0x4B, 0x00, 0x01}};
inline constexpr AAX_UID AAX_IID_HostServices = {
    0x4B52564C, 0x0001, 0x0002, {0x8C, 0x3E, 0x50, 0x57, 0x43, 0x4B, 0x00, 0x02}};
inline constexpr AAX_UID AAX_IID_EffectParameters = {
    0x4B52564C, 0x0001, 0x0003, {0x8C, 0x3E, 0x50, 0x57, 0x43, 0x4B, 0x00, 0x03}};
inline constexpr AAX_UID AAX_IID_EffectGUI = {
    0x4B52564C, 0x0001, 0x0004, {0x8C, 0x3E, 0x50, 0x57, 0x43, 0x4B, 0x00, 0x04}};

// The root of every object that crosses the module boundary. The side that created an object
// deletes it through this virtual destructor, so each side frees its own memory.
class AAX_IACFUnknown {
public:
  virtual ~AAX_IACFUnknown() = default;
  // Stores the object's form of interface `iid` in *out and returns 0, or stores null and
  // returns AAX_ERROR_UNIMPLEMENTED when the object has no such interface.
  virtual AAX_Result QueryInterface(const AAX_UID& iid, void** out) = 0;
};

// Native render procedure: called with a range of render records, [first, last).
using AAX_CProcessProc = void (*)(void* const first[], const void* last);
// Creation procedure registered with AddProcPtr; the caller owns the returned object.
using AAX_CCreateObjectProc = AAX_IACFUnknown* (*)();
