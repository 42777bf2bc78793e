#pragma once

#include "platform/aax/AAX_IController.h"

#include <atomic>

// The host's controller for one instance: the session's sample rate, the insert's stem formats
// and the latency the plug-in reports.
class HostController : public AAX_IController {
public:
  HostController(float sampleRate, std::int32_t inputStemFormat, std::int32_t outputStemFormat)
      : sampleRate(sampleRate), inputStemFormat(inputStemFormat),
        outputStemFormat(outputStemFormat) {}

  AAX_Result GetSampleRate(float* rate) const override;
  AAX_Result GetInputStemFormat(std::int32_t* stemFormat) const override;
  AAX_Result GetOutputStemFormat(std::int32_t* stemFormat) const override;
  AAX_Result SetSignalLatency(std::int32_t samples) override;
  AAX_Result GetSignalLatency(std::int32_t* samples) const override;

private:
  float sampleRate;
  std::int32_t inputStemFormat;
  std::int32_t outputStemFormat;
  std::atomic<std::int32_t> latency{0};
};
