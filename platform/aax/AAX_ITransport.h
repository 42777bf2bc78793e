#pragma once

#include "platform/aax/AAX.h"

// The host's timeline, as seen from the audio thread during a render call. Positions in ticks
// count 960000 per quarter note. Every query returns 0 on success.
class AAX_ITransport {
public:
  static constexpr double kTicksPerQuarterNote = 960000.0;

  virtual ~AAX_ITransport() = default;
  // [audio thread]
  virtual AAX_Result GetCurrentTempo(double* beatsPerMinute) const = 0;
  // [audio thread]
  virtual AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
  // [audio thread]
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
  // [audio thread]
  virtual AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const = 0;
  // [audio thread]
  virtual AAX_Result GetCurrentLoopPosition(bool* looping, std::int64_t* startTick,
                                            std::int64_t* endTick) const = 0;
  // [audio thread]
  virtual AAX_Result GetCurrentNativeSampleLocation(std::int64_t* sample) const = 0;
};
