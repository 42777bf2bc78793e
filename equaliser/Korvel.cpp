#include "equaliser/Korvel.h"

#include "editor/KorvelEditor.h"
#include "editor/PWCornerResizer.h"
#include "editor/PWPresetMenu.h"
#include "editor/PresetBar.h"
#include "equaliser/engine/EqEngine.h"
#include "graphics/IGraphics.h"
#include "presets/PWPresetsManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {

struct DoubleParameter {
  int index;
  const char* name;
  double defaultValue, minValue, maxValue, step;
  const char* label;
};

constexpr DoubleParameter kDoubleParameters[] = {
    {Korvel::kDrive, "Drive", 0.0, -12.0, 12.0, 0.1, "dB"},
    {Korvel::kLowShelfFreq, "Low Shelf Freq", 155.0, 10.0, 300.0, 1.0, "Hz"},
    {Korvel::kLowShelfGain, "Low Shelf Gain", 0.0, -12.0, 12.0, 0.1, "dB"},
    {Korvel::kMidFreq, "Mid Freq", 4.1, 0.3, 8.0, 0.1, "kHz"},
    {Korvel::kMidGain, "Mid Gain", 0.0, -12.0, 12.0, 0.1, "dB"},
    {Korvel::kHighShelfFreq, "High Shelf Freq", 11.0, 6.0, 16.0, 0.1, "kHz"},
    {Korvel::kHighShelfGain, "High Shelf Gain", 0.0, -12.0, 12.0, 0.1, "dB"},
    {Korvel::kHighPassFreq, "High Pass Freq", 5.0, 5.0, 1000.0, 1.0, "Hz"},
    {Korvel::kOutput, "Output", 0.0, -12.0, 12.0, 0.1, "dB"},
    {Korvel::kSoftTran, "Soft Tran", 0.0, 0.0, 1.0, 0.1, ""},
};

struct BoolParameter {
  int index;
  const char* name;
};

constexpr BoolParameter kBoolParameters[] = {
    {Korvel::kPhase, "Phase"},
    {Korvel::kBypass, "Bypass"},
    {Korvel::kLowShelfBypass, "Low Shelf bypass"},
    {Korvel::kMidBypass, "Mid bypass"},
    {Korvel::kHighShelfBypass, "High Shelf bypass"},
    {Korvel::kHighPassBypass, "High Pass bypass"},
};

static_assert(std::size(kDoubleParameters) + std::size(kBoolParameters) == Korvel::kParameterCount);

// The rate in whole hertz, or 0 for a rate no engine can run at.
int WholeHertz(double rate) {
  if (!(rate >= 1.0 && rate < static_cast<double>(INT_MAX))) return 0;
  return static_cast<int>(rate);
}

int BypassFadeFrames(double rate) {
  return static_cast<int>(std::lround(WholeHertz(rate) * Korvel::kBypassFadeSeconds));
}

} // namespace

Korvel::Korvel()
    : KorvelBase(kParameterCount, "1-1 2-2", 1, "Korvel", "", "Pellwick", kVersion,
                 FourCharCode("Korv"), FourCharCode("Pwck"), kLatencySamples) {
  // The core's own form: sizes the pass-through delay line without informing a host.
  IPlugBase::SetLatencySamples(kLatencySamples);
  const int rate = WholeHertz(SamplingRate());
  engineSampleRate.store(rate, std::memory_order_relaxed);
  engine = std::make_unique<EqEngine>(static_cast<double>(rate));
  Korvel::SetMaxBlockSize(BlockSize());
  DefineParameters();
  // The engine starts from its own construction values (silent: drive gain 0); hand it the
  // parameter table once so that a fresh instance sounds as its parameters say.
  for (int i = 0; i < kParameterCount; ++i)
    ParameterChanged(i);
  KorvelEditor::Build(this);
  presetsManager = std::make_unique<PWPresetsManager>(this, kParameterCount);
  presetBar.reset(KorvelEditor::BuildPresetBar(this, presetsManager.get()));
  RecallPreset(0);
}

Korvel::~Korvel() {
  engine.reset();
  presetsManager.reset();
  presetBar.reset();
}

void Korvel::DefineParameters() {
  for (const DoubleParameter& p : kDoubleParameters)
    GetParameter(p.index)->DefineDouble(p.name, p.defaultValue, p.minValue, p.maxValue, p.step,
                                        p.label, "", 1.0);
  GetParameter(kMidFreq)->SetHertzDisplay(true);
  for (const BoolParameter& p : kBoolParameters) {
    IPlugParameter* parameter = GetParameter(p.index);
    parameter->DefineBool(p.name, false, "", "");
    parameter->AddDisplayText(0, "Off");
    parameter->AddDisplayText(1, "On");
  }
}

void Korvel::Reset() {
  // A reset is no move a listener follows: every setting applies at once.
  engine->SnapToTargets();
  const double rate = SamplingRate();
  if (static_cast<double>(EngineSampleRate()) == rate) return;
  const int wholeRate = WholeHertz(rate);
  if (wholeRate == 0) return;
  engineSampleRate.store(wholeRate, std::memory_order_relaxed);
  engine->SetSampleRate(static_cast<double>(wholeRate));
}

// The one place where parameters become engine settings: kHz to Hz, each band's gain split
// between the engine's two stages in series, switches on above 0.
void Korvel::ParameterChanged(int index) {
  const IPlugParameter* parameter = GetParameter(index);
  if (!parameter) return;
  const double value = parameter->Value();
  const bool on = value > 0.0;
  constexpr double kStageShare = 0.5;
  constexpr double kHzPerKHz = 1000.0;
  switch (index) {
  case kDrive:
    return engine->SetDrive(value);
  case kLowShelfFreq:
    return engine->SetBandFrequency(EqBand::LowShelf, value);
  case kLowShelfGain:
    return engine->SetBandGain(EqBand::LowShelf, value * kStageShare);
  case kMidFreq:
    return engine->SetBandFrequency(EqBand::Mid, value * kHzPerKHz);
  case kMidGain:
    return engine->SetBandGain(EqBand::Mid, value * kStageShare);
  case kHighShelfFreq:
    return engine->SetBandFrequency(EqBand::HighShelf, value * kHzPerKHz);
  case kHighShelfGain:
    return engine->SetBandGain(EqBand::HighShelf, value * kStageShare);
  case kHighPassFreq:
    return engine->SetHighPass(value);
  case kPhase:
    return engine->SetPhase(on);
  case kBypass:
    return engine->SetBypass(on);
  case kLowShelfBypass:
    return engine->SetBandBypass(EqBand::LowShelf, on);
  case kMidBypass:
    return engine->SetBandBypass(EqBand::Mid, on);
  case kHighShelfBypass:
    return engine->SetBandBypass(EqBand::HighShelf, on);
  case kHighPassBypass:
    return engine->SetBandBypass(EqBand::HighPass, on);
  case kOutput:
    return engine->SetOutput(value);
  case kSoftTran:
    return engine->SetSoftTran(value);
  default:
    return;
  }
}

void Korvel::SetMaxBlockSize(int frames) {
  KorvelBase::SetMaxBlockSize(frames);
  for (std::size_t c = 0; c < delayedInput.size(); ++c) {
    delayedInput[c].assign(static_cast<std::size_t>(BlockSize()), 0.0);
    delayedPointers[c] = delayedInput[c].data();
  }
}

void Korvel::ProcessDouble(double** inputs, double** outputs, int frames) {
  frames = std::min(frames, BlockSize());
  if (frames <= 0) return;
  // Below the lowest rate the chain is stable at, the delayed input goes through unchanged.
  if (!EqEngine::SupportsSampleRate(EngineSampleRate())) {
    PassThroughBuffers(frames);
    return;
  }
  const bool bypassed = engine->IsBypassed();
  bypassFade.SetLength(BypassFadeFrames(SamplingRate()));
  if (!processingStarted) {
    bypassFade.Jump(bypassed);
    processingStarted = true;
  }
  if (bypassed && bypassFade.WhollyBypassed()) {
    PassThroughBuffers(frames);
    return;
  }
  // Fed on every block, the line holds the latest input whenever "Bypass" switches on.
  DelayInputs(inputs, delayedPointers.data(), frames);
  RunEngine(inputs, outputs, frames);
  if (!bypassed && bypassFade.WhollyProcessed()) return;
  bypassFade.Process(outputs, delayedPointers.data(), InputConnected(1) ? 2 : 1, frames, bypassed);
}

void Korvel::RunEngine(double** inputs, double** outputs, int frames) {
  if (InputConnected(1))
    engine->ProcessStereo(inputs, outputs, frames);
  else
    engine->ProcessMono(inputs, outputs, frames);
}

bool Korvel::SaveState(StateChunk& chunk) {
  chunk.Append(static_cast<std::int32_t>(VersionNumber(false)));
  chunk.AppendString(presetsManager->GetCurrentPresetName());
  chunk.Append(EditorUserScale());
  return SaveParameters(chunk);
}

int Korvel::ReadStatePrefix(const StateChunk& chunk, int start, std::string& name) {
  // Positions are computed in 64 bits: a stored length near the int limit must not wrap.
  const long long size = chunk.Size();
  if (start < 0 || start + 8LL > size) return -1;
  std::int32_t length = 0;
  chunk.ReadAt(start + 4, length);
  const long long nameEnd = start + 8LL + length;
  // A negative length is no text; what follows it cannot be located either.
  if (length < 0) return -1;
  if (length > 0 && nameEnd <= size)
    name.assign(reinterpret_cast<const char*>(chunk.Data()) + start + 8,
                static_cast<std::size_t>(length));
  const long long next = nameEnd + 8;
  return next <= size ? static_cast<int>(next) : -1;
}

int Korvel::LoadState(const StateChunk& chunk, int start) {
  std::string name;
  const int next = ReadStatePrefix(chunk, start, name);
  // The whole state is checked before anything changes: one whose prefix cannot be read or
  // whose parameter block is cut short (a truncated file, a foreign chunk) is refused as a
  // whole rather than applied in part.
  const long long blockBytes = static_cast<long long>(ParameterCount()) * sizeof(double);
  if (next < 0 || chunk.Size() - static_cast<long long>(next) < blockBytes) return -1;
  if (!name.empty()) {
    presetsManager->ApplyPreset(presetsManager->FindPreset(name), true);
    // The stored name is shown even when no preset of that name exists here.
    if (presetBar) presetBar->Menu()->ShowText(name);
  }
  const int end = LoadParameters(chunk, next);
  // A restored state is where the session was, not a move: no glide towards it.
  engine->SnapToTargets();
  return end;
}

std::string Korvel::CurrentPresetName() const {
  return presetsManager->GetCurrentPresetName();
}

void Korvel::RestorePresetName(const std::string& name) {
  presetsManager->AdoptPresetName(name);
  // A host restoring its saved state writes the values before the next block: no glide.
  engine->SnapToTargets();
}

void Korvel::RestoreEditorScale(double scale) {
  IGraphics* editor = GetEditor();
  if (!editor || std::isnan(scale)) return;
  const double s = std::clamp(scale, PWCornerResizer::kMinScale, PWCornerResizer::kMaxScale);
  editor->SetScale(s);
  editor->Resize(static_cast<int>(std::lround(editor->BaseWidth() * s)),
                 static_cast<int>(std::lround(editor->BaseHeight() * s)));
}

int Korvel::ParameterBlockOffset(const StateChunk& chunk) const {
  std::string ignored;
  return ReadStatePrefix(chunk, 0, ignored);
}

Korvel* CreateKorvel() {
  try {
    return new Korvel;
  } catch (...) {
    return nullptr;
  }
}
