/*
 * Answers the module's timeline queries from one sample counter, which Advance moves, and from
 * fixed values for the rest. Each query checks its output pointers first, so a null one returns
 * AAX_ERROR_NULL_OBJECT with nothing written.
 */
#include "host/HostTransport.h"

AAX_Result HostTransport::GetCurrentTempo(double* beatsPerMinute) const {
  if (!beatsPerMinute) return AAX_ERROR_NULL_OBJECT;
  *beatsPerMinute = kTempo;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentMeter(std::int32_t* numerator,
                                          std::int32_t* denominator) const {
  if (!numerator || !denominator) return AAX_ERROR_NULL_OBJECT;
  *numerator = 4;
  *denominator = 4;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::IsTransportPlaying(bool* playing) const {
  if (!playing) return AAX_ERROR_NULL_OBJECT;
  *playing = false;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentTickPosition(std::int64_t* ticks) const {
  if (!ticks) return AAX_ERROR_NULL_OBJECT;
  // Samples become seconds, then quarter notes at kTempo: at 48000 Hz, sample 24000 is 0.5
  // seconds, which is 1 quarter note. The cast below drops a remaining fraction of a tick.
  const double quarterNotes = static_cast<double>(sample) / sampleRate * kTempo / 60.0;
  *ticks = static_cast<std::int64_t>(quarterNotes * kTicksPerQuarterNote);
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentLoopPosition(bool* looping, std::int64_t* startTick,
                                                 std::int64_t* endTick) const {
  if (!looping || !startTick || !endTick) return AAX_ERROR_NULL_OBJECT;
  *looping = false;
  *startTick = 0;
  *endTick = 0;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentNativeSampleLocation(std::int64_t* location) const {
  if (!location) return AAX_ERROR_NULL_OBJECT;
  *location = sample;
  return AAX_SUCCESS;
}
