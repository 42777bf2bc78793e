#pragma once

#include "platform/aax/AAX.h"

// The host's view of one instance: its audio set-up and the latency it compensates. Every
// operation returns 0 on success.
class AAX_IController {
public:
  virtual ~AAX_IController() = default;
  // [host thread]
  virtual AAX_Result GetSampleRate(float* rate) const = 0;
  // [audio thread]
  virtual AAX_Result GetInputStemFormat(std::int32_t* stemFormat) const = 0;
  // [audio thread]
  virtual AAX_Result GetOutputStemFormat(std::int32_t* stemFormat) const = 0;
  // [host thread]
  virtual AAX_Result SetSignalLatency(std::int32_t samples) = 0;
  // [host thread]
  virtual AAX_Result GetSignalLatency(std::int32_t* samples) const = 0;
};
