#pragma once

#include "platform/aax/AAX_IMIDINode.h"
#include "platform/aax/AAX_ITransport.h"

// An offline render's timeline: stopped, 120 beats per minute in 4/4, no loop; the sample
// position advances with every rendered block. It is also the transport node of the render
// record.
class HostTransport : public AAX_ITransport, public AAX_IMIDINode {
public:
  explicit HostTransport(double sampleRate) : sampleRate(sampleRate) {}

  // [audio thread]
  void Advance(std::int64_t frames) { sample += frames; }

  AAX_ITransport* GetTransport() override { return this; }
  // [audio thread]
  AAX_Result GetCurrentTempo(double* beatsPerMinute) const override;
  // [audio thread]
  AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const override;
  // [audio thread]
  AAX_Result IsTransportPlaying(bool* playing) const override;
  // [audio thread]
  AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const override;
  // [audio thread]
  AAX_Result GetCurrentLoopPosition(bool* looping, std::int64_t* startTick,
                                    std::int64_t* endTick) const override;
  // [audio thread]
  AAX_Result GetCurrentNativeSampleLocation(std::int64_t* location) const override;

private:
  static constexpr double kTempo = 120.0;
  double sampleRate;
  std::int64_t sample = 0;
};
