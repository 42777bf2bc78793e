/*
 * Answers the plug-in's queries from values fixed at construction and holds the one value it can
 * change, the latency, which reads 0 until set.
 */
#include "host/HostController.h"

AAX_Result HostController::GetSampleRate(float* rate) const {
  if (!rate) return AAX_ERROR_NULL_OBJECT;
  *rate = sampleRate;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetInputStemFormat(std::int32_t* stemFormat) const {
  if (!stemFormat) return AAX_ERROR_NULL_OBJECT;
  *stemFormat = inputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetOutputStemFormat(std::int32_t* stemFormat) const {
  if (!stemFormat) return AAX_ERROR_NULL_OBJECT;
  *stemFormat = outputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::SetSignalLatency(std::int32_t samples) {
  // Relaxed order suffices because no other data is published through this value; the atomic only
  // keeps concurrent reads and writes whole.
  latency.store(samples, std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result HostController::GetSignalLatency(std::int32_t* samples) const {
  if (!samples) return AAX_ERROR_NULL_OBJECT;
  *samples = latency.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}
