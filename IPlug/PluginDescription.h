#pragma once

#include "IPlug/IPlugParameter.h"

#include <array>
#include <cstdint>
#include <span>

// One parameter as a plug-in declares it, once, for its own table and for every binding: the
// index it has in the table, the state and the host's list, its texts and its range.
struct ParameterRecord {
  int index = 0;
  // Display name, at most 31 bytes.
  const char* name = "";
  // Stable identifier for formats that name parameters by text (LV2 port symbols): written out
  // once and never derived from the name, so renaming a parameter keeps saved sessions.
  const char* symbol = "";
  // The host's identifier: the index + 1 as decimal text.
  const char* hostId = "";
  ParameterKind kind = ParameterKind::Double;
  double minValue = 0.0, maxValue = 1.0, defaultValue = 0.0, step = 0.0;
  // The normalized mapping's exponent: n = ((v - min) / (max - min))^(1 / shape).
  double shape = 1.0;
  // Unit label ("dB", "Hz", "kHz"; "" for none).
  const char* unit = "";
  // A kHz parameter whose read-out shows values below 1 kHz in Hz.
  bool hertzDisplay = false;
  // Hosts should offer a logarithmic slider or lane (frequencies).
  bool logarithmic = false;
  // Texts of a switch's two states (Bool only).
  const char* offText = "";
  const char* onText = "";
  // The group a host may show the parameter in ("Low Shelf", "Output", ...).
  const char* group = "";
};

// Defines `parameter` as `record` says: a switch (Bool) with its two texts, or a Double with its
// range, step, unit, group, shape and read-out. Other kinds are defined as Double.
// [setup thread]
void DefineParameter(IPlugParameter& parameter, const ParameterRecord& record);

// What a plug-in is, as every binding needs to tell its host: names, version, channel layouts,
// latency, editor size, the identifiers each format knows it by and the parameter records. The
// plug-in gives one such record (PluginInfo, PluginEntry.h); the framework and the bindings hold
// no product value of their own.
struct PluginDescription {
  const char* name = "";     // the stereo plug-in's name, at most 127 bytes
  const char* monoName = ""; // the mono plug-in's name, where a format lists it apart
  const char* maker = "";
  const char* makerUrl = "";
  std::uint32_t version = 0;    // 0x00MMmmpp
  const char* versionText = ""; // "M.m.p"
  // Channel layouts as "in-out" pairs separated by spaces ("1-1 2-2").
  const char* channelConfig = "";
  int presetCount = 1;
  int latencySamples = 0;
  // The editor at user scale 1.0, in logical pixels.
  double editorWidth = 0.0, editorHeight = 0.0;
  // Whether the plug-in's processing can run at a host rate (Hz).
  bool (*supportsSampleRate)(double hostRate) = nullptr;

  // The AAX-shaped format: four-character codes with the first character in the most
  // significant byte; the plug-in ids per layout, mono first.
  struct Aax {
    std::uint32_t makerId = 0, productId = 0;
    std::array<std::uint32_t, 2> nativeIds{}, audioSuiteIds{};
    const char* bundleId = "";
    std::uint32_t category = 0;
  } aax;
  // LV2: the stereo plug-in's URI (mono adds ":mono", the UI ":ui"), its class, its licence.
  struct Lv2 {
    const char* uri = "";
    const char* pluginClass = ""; // e.g. "lv2:EQPlugin"
    const char* license = "";
  } lv2;
  // VST3: 16-byte class ids of the processors and their edit controllers, stereo first, and the
  // sub-categories ("Fx|EQ").
  struct Vst3 {
    std::array<std::array<std::uint8_t, 16>, 2> processorIds{}, controllerIds{};
    const char* subCategories = "";
  } vst3;
  // CLAP: the plug-in ids, stereo first, and the features every descriptor lists besides
  // "stereo" or "mono" (null-terminated).
  struct Clap {
    std::array<const char*, 2> ids{};
    const char* const* features = nullptr;
  } clap;

  std::span<const ParameterRecord> parameters;
};
