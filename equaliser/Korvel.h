#pragma once

#include "IPlug/StateChunk.h"
#include "equaliser/BypassCrossfade.h"
#include "equaliser/KorvelBase.h"
#include "equaliser/KorvelInfo.h"
#include "equaliser/KorvelParameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EqEngine;
class PWPresetsManager;
class PresetBar;

// The Korvel equaliser plug-in: its sixteen parameters, the engine that runs them and the user
// presets. It turns every parameter change into an engine setting, hands every block to the
// engine's mono or stereo path (or to the core's pass-through while "Bypass" is on), follows the
// host's sample rate, and puts the current preset name in front of the saved parameter values.
class Korvel : public KorvelBase {
public:
  // Parameter indices (KorvelParameters.h); the engine, the editor, the host identifiers and the
  // state use them.
  using Parameter = KorvelParameter;
  using enum KorvelParameter;

  // The latency Korvel's description gives every binding (KorvelInfo.h).
  static constexpr int kLatencySamples = kKorvelLatencySamples;
  // Switching "Bypass" crossfades between the processed and the delayed input over this time,
  // the same at every rate.
  static constexpr double kBypassFadeSeconds = 0.005;

  Korvel();
  ~Korvel() override;

  // Makes every engine setting apply at once (no glide), and follows the core's sample rate,
  // truncated to whole hertz; nothing more happens while it is unchanged. A rate that is not a
  // number of hertz an int holds (below 1, not finite) is ignored.
  // [host thread]
  void Reset() override;
  // Also while a block is processed.
  // [any thread]
  void ParameterChanged(int index) override;
  // The bypass delay line is fed on every block; switching "Bypass" or the host's bypass
  // (HostBypassed) crossfades between the engine's output and the delayed input over
  // kBypassFadeSeconds. While wholly bypassed the output is exactly the delayed input and the
  // engine stands still; a bypass already on at the first block, or after SettleParameters,
  // plays the delayed input from its first sample. At an engine rate its filters are not stable
  // at (EqEngine::SupportsSampleRate) the delayed input goes through.
  // [audio thread]
  void ProcessDouble(double** inputs, double** outputs, int frames) override;
  // The next block starts at its targets: the bypass crossfade jumps to where the bypasses
  // stand (see JumpToTargets).
  // [any thread]
  void SettleParameters() override;
  // Also sizes the delayed-input buffers.
  // [setup thread]
  void SetMaxBlockSize(int frames) override;
  // Version (int32), current preset name (int32 length and bytes), editor scale (double), then
  // the parameter block.
  // [host thread]
  bool SaveState(StateChunk& chunk) override;
  // Applies the stored preset name, if any (a name without a preset file here becomes the current
  // name all the same), then the stored parameter values, which win, at once (no glide). The
  // stored editor scale is not applied. The whole state is checked first: a prefix that cannot
  // be read (a name length that does not fit the chunk or is negative) or a parameter block cut
  // short changes nothing at all. Returns the end of the state or -1.
  // [host thread]
  int LoadState(const StateChunk& chunk, int start) override;
  // The presets manager's current name, and the name adopted from a host's saved state without
  // applying any preset (the host restores the values, which then apply at once, with no glide).
  // [host thread]
  std::string CurrentPresetName() const override;
  // [host thread]
  void RestorePresetName(const std::string& name) override;
  // Clamped into the corner resizer's range; a value that is not a number changes nothing.
  // [host thread]
  void RestoreEditorScale(double scale) override;

  PWPresetsManager& PresetsManager() { return *presetsManager; }
  // The editor's preset bar; its controls belong to the editor the core owns.
  PresetBar* GetPresetBar() const { return presetBar.get(); }
  const EqEngine& Engine() const { return *engine; }
  // [any thread]
  int EngineSampleRate() const { return engineSampleRate.load(std::memory_order_relaxed); }

  // Reads the prefix of a state string at `start`: the position of the parameter block (after
  // the editor scale), or -1 when the prefix does not fit; `name` receives the stored preset
  // name when there is a non-empty one inside the chunk.
  static int ReadStatePrefix(const StateChunk& chunk, int start, std::string& name);

protected:
  int ParameterBlockOffset(const StateChunk& chunk) const override;
  // The host's bypass fades like "Bypass": ProcessDouble plays both.
  bool FadesHostBypass() const override { return true; }

private:
  void DefineParameters();
  void RunEngine(double** inputs, double** outputs, int frames);
  // At the first block and after SettleParameters: whatever would glide to a new setting is put
  // on it at once, so values set before the audio (construction, a state, a preset, a host's
  // first values) are heard from the first sample.
  // [audio thread]
  void JumpToTargets(bool bypassed);

  std::unique_ptr<EqEngine> engine;
  std::unique_ptr<PWPresetsManager> presetsManager;
  std::unique_ptr<PresetBar> presetBar;
  // Written by Reset on a host thread, read by ParameterChanged on any thread.
  std::atomic<int> engineSampleRate{0};
  // The delayed input of the current block and the bypass crossfade; only the audio thread uses
  // them.
  std::array<std::vector<double>, 2> delayedInput;
  std::array<double*, 2> delayedPointers{};
  BypassCrossfade bypassFade;
  bool processingStarted = false;
  // Set by SettleParameters on any thread, taken by the next block.
  std::atomic<bool> settleRequested{false};
};

// Builds one Korvel; null when that fails (nothing is thrown). The caller owns the object.
Korvel* CreateKorvel();
