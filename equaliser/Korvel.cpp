#include "equaliser/Korvel.h"

#include "editor/KorvelEditor.h"
#include "editor/PWCornerResizer.h"
#include "editor/PWPresetMenu.h"
#include "editor/PresetBar.h"
#include "equaliser/KorvelEngineMapping.h"
#include "equaliser/KorvelInfo.h"
#include "equaliser/KorvelParameters.h"
#include "equaliser/engine/EqEngine.h"
#include "graphics/IGraphics.h"
#include "presets/PWPresetsManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {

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
    : KorvelBase(kParameterCount, KorvelInfo().channelConfig, KorvelInfo().presetCount,
                 KorvelInfo().name, "", KorvelInfo().maker, KorvelInfo().version,
                 KorvelInfo().aax.productId, KorvelInfo().aax.makerId, kLatencySamples) {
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
  for (const ParameterRecord& r : kKorvelParameters)
    DefineParameter(*GetParameter(r.index), r);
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
  ApplyKorvelParameter(*engine, index, parameter->Value());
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
  const bool bypassed = engine->IsBypassed() || HostBypassed();
  bypassFade.SetLength(BypassFadeFrames(SamplingRate()));
  if (settleRequested.exchange(false, std::memory_order_acq_rel) || !processingStarted) {
    JumpToTargets(bypassed);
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

void Korvel::SettleParameters() {
  settleRequested.store(true, std::memory_order_release);
}

void Korvel::JumpToTargets(bool bypassed) {
  bypassFade.Jump(bypassed);
  engine->SnapToTargets();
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
    const PresetData preset = presetsManager->FindPreset(name);
    presetsManager->ApplyPreset(preset, true);
    // A name without a preset file here (a session from another machine) stays the current
    // name, shown and saved again, as the state carries it.
    if (preset.name != name) presetsManager->AdoptPresetName(name);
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
