#pragma once

// Moves the plug-in's output between the processed signal and the bypassed one (the input
// delayed by the latency) with a linear, equal-gain crossfade: the two gains always sum to 1,
// which keeps the level of two time-aligned, alike signals steady through the fade. Outside a
// fade the output is exactly one of the two. Plain and allocation-free; only the audio thread uses
// it.
class BypassCrossfade {
public:
  // The fade length in samples (at least 1). A fade under way keeps its share of the way.
  void SetLength(int frames);
  int Length() const { return length; }
  // Wholly bypassed or wholly processed at once, with no fade.
  void Jump(bool bypassed);
  bool WhollyBypassed() const { return position == length; }
  bool WhollyProcessed() const { return position == 0; }
  // In place over `processed`: each sample steps one sample of the fade towards `bypassed` and
  // becomes (1 - g) x processed + g x delayed, g being the bypassed share after the step.
  void Process(double* const* processed, const double* const* delayed, int channels, int frames,
               bool bypassed);

private:
  int length = 1;
  int position = 0; // 0 wholly processed .. length wholly bypassed
};
