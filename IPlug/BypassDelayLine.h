#pragma once

#include <cstdint>
#include <vector>

// Delays each input channel by `delay` samples into the output channel of the same index; the
// whole-effect bypass uses it so that bypassed audio keeps the timing of processed audio.
// Sized once (SetDelay), allocation-free while processing.
class BypassDelayLine {
public:
  BypassDelayLine(int inputCount, int outputCount);

  // Sets the delay in samples (negative counts as 0), sizes the buffer to delay x inputCount
  // values, clears it and rewinds the write position.
  // [setup thread]
  void SetDelay(int samples);
  // For every channel below both channel counts and `channels`: outputs[c] = inputs[c] delayed by
  // `delay` samples. `inputs` and `outputs` may hold the same pointers.
  // [audio thread]
  void Process(double* const* inputs, double* const* outputs, int channels, int frames);

  std::uint32_t Delay() const { return delay; }
  std::uint32_t InputCount() const { return inputCount; }
  std::uint32_t OutputCount() const { return outputCount; }

private:
  std::vector<double> buffer; // one run of `delay` values per input channel
  std::uint32_t writePos = 0;
  std::uint32_t inputCount = 0;
  std::uint32_t outputCount = 0;
  std::uint32_t delay = 0;
};
