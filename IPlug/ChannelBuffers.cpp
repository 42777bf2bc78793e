/*
 * Moves audio between the host's buffers and one double-precision scratch array per channel.
 * Channels are connected first, because binding hands buffers only to connected ones. Binding the
 * inputs also loads the first slice; later slices go through LoadInputSlice and StoreOutputSlice
 * at a growing offset. The frame count of the latest input bind is shared by all inputs and
 * decides where samples end and zeros begin. The processing sees scratch through the pointer
 * arrays, which each channel updates through its slot, so code that reallocates scratch must write
 * the slot again.
 */
#include "IPlug/ChannelBuffers.h"

#include "IPlug/BypassDelayLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// first .. first + count - 1 clipped to 0 .. size - 1, as a half-open range.
void ClipRange(int first, int count, int size, int& begin, int& end) {
  // An empty range may come back with begin past end (first 6, count 1, size 4 gives 6 and 4), so
  // callers must loop with i < end.
  begin = std::max(first, 0);
  // Summed in 64 bits because first + count can exceed int. With first 2, count 5 and size 4, last
  // is 7 and the range becomes 2 to 4.
  const long long last = static_cast<long long>(first) + std::max(count, 0);
  end = static_cast<int>(std::min<long long>(last, size));
}

// Binds the connected channels in first .. first + count - 1 to the host's buffers, one
// buffer each in order, and unbinds the rest of the range; a buffer of either precision
// replaces the other's.
template <typename Channel, typename Sample>
void BindHostBuffers(std::vector<Channel>& channels, int first, int count,
                     Sample* const* hostBuffers) {
  int begin = 0, end = 0;
  ClipRange(first, count, static_cast<int>(channels.size()), begin, end);
  Sample* const* cursor = hostBuffers;
  for (int i = begin; i < end; ++i) {
    Channel& channel = channels[static_cast<std::size_t>(i)];
    // Both pointers are cleared before the check below, so a channel holds at most one precision
    // and no pointer from an earlier block survives in the range.
    channel.hostBuffer = nullptr;
    channel.hostBuffer64 = nullptr;
    // The cursor advances only for connected channels: if 0 and 2 of three are connected, they
    // take hostBuffers[0] and hostBuffers[1]. A null entry still uses up its place.
    if (!channel.connected || cursor == nullptr) continue;
    // Inputs arrive as const samples and outputs as writable ones, so const is stripped before the
    // precision is chosen.
    if constexpr (std::is_same_v<std::remove_const_t<Sample>, double>)
      channel.hostBuffer64 = *cursor++;
    else
      channel.hostBuffer = *cursor++;
  }
}

} // namespace

ChannelBuffers::ChannelBuffers(const char* config) {
  int inputCount = 0;
  int outputCount = 0;
  // The two maxima are independent: "1-4 2-2" gives 2 inputs and 4 outputs, a combination the list
  // itself does not contain. A null config gives no channels.
  for (const char* pair = config; pair != nullptr;) {
    int in = 0;
    int out = 0;
    // A half-parsed pair such as "3-x" has already written in, so both values are reset.
    if (std::sscanf(pair, "%d-%d", &in, &out) != 2) in = out = 0;
    inputCount = std::max(inputCount, in);
    outputCount = std::max(outputCount, out);
    pair = std::strchr(pair, ' ');
    if (pair != nullptr) ++pair;
  }

  // The pointer arrays reach their final size before any slot takes an address inside them;
  // resizing them later would leave the slots dangling.
  inputPointers.assign(static_cast<std::size_t>(inputCount), nullptr);
  outputPointers.assign(static_cast<std::size_t>(outputCount), nullptr);
  inputs.resize(inputPointers.size());
  outputs.resize(outputPointers.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    inputs[i].slot = &inputPointers[i];
  for (std::size_t i = 0; i < outputs.size(); ++i)
    outputs[i].slot = &outputPointers[i];
}

bool ChannelBuffers::InputConnected(int index) const {
  return index >= 0 && index < InputCount() && inputs[static_cast<std::size_t>(index)].connected;
}

bool ChannelBuffers::OutputConnected(int index) const {
  return index >= 0 && index < OutputCount() && outputs[static_cast<std::size_t>(index)].connected;
}

void ChannelBuffers::SetBlockSize(int frames) {
  frames = std::max(frames, 0);
  if (frames == blockSize) return;
  for (InputChannel& channel : inputs) {
    // assign may move the storage, so the slot is written again right after it.
    channel.scratch.assign(static_cast<std::size_t>(frames), 0.0);
    *channel.slot = channel.scratch.data();
  }
  for (OutputChannel& channel : outputs) {
    channel.scratch.assign(static_cast<std::size_t>(frames), 0.0);
    *channel.slot = channel.scratch.data();
  }
  blockSize = frames;
}

void ChannelBuffers::ConnectInputs(int first, int count, bool connected) {
  int begin = 0, end = 0;
  ClipRange(first, count, InputCount(), begin, end);
  for (int i = begin; i < end; ++i) {
    InputChannel& channel = inputs[static_cast<std::size_t>(i)];
    // A channel that carried audio must not replay it once disconnected.
    if (channel.connected && !connected)
      std::fill(channel.scratch.begin(), channel.scratch.end(), 0.0);
    channel.connected = connected;
    if (!connected) {
      channel.hostBuffer = nullptr;
      channel.hostBuffer64 = nullptr;
    }
    *channel.slot = channel.scratch.data();
  }
}

void ChannelBuffers::ConnectOutputs(int first, int count, bool connected) {
  int begin = 0, end = 0;
  ClipRange(first, count, OutputCount(), begin, end);
  for (int i = begin; i < end; ++i) {
    OutputChannel& channel = outputs[static_cast<std::size_t>(i)];
    // Output scratch is not cleared here: the processing keeps writing it, and StoreOutputSlice
    // skips the channel while it is disconnected.
    channel.connected = connected;
    if (!connected) {
      channel.hostBuffer = nullptr;
      channel.hostBuffer64 = nullptr;
    }
    *channel.slot = channel.scratch.data();
  }
}

void ChannelBuffers::BindInputBuffers(int first, int count, const float* const* hostBuffers,
                                      int frames) {
  BindHostBuffers(inputs, first, count, hostBuffers);
  boundInputFrames = std::max(frames, 0);
  // This loads every input, not just the bound range, so binding in several calls reloads earlier
  // channels with the newest frame count.
  LoadInputSlice(0, std::min(boundInputFrames, blockSize));
}

void ChannelBuffers::BindInputBuffers(int first, int count, const double* const* hostBuffers,
                                      int frames) {
  BindHostBuffers(inputs, first, count, hostBuffers);
  boundInputFrames = std::max(frames, 0);
  LoadInputSlice(0, std::min(boundInputFrames, blockSize));
}

void ChannelBuffers::BindOutputBuffers(int first, int count, float* const* hostBuffers) {
  BindHostBuffers(outputs, first, count, hostBuffers);
}

void ChannelBuffers::BindOutputBuffers(int first, int count, double* const* hostBuffers) {
  BindHostBuffers(outputs, first, count, hostBuffers);
}

void ChannelBuffers::LoadInputSlice(int offset, int frames) {
  if (frames <= 0) return;
  for (InputChannel& channel : inputs) {
    double* scratch = channel.scratch.data();
    // Frames beyond what the host bound read zeros, like a channel without a buffer.
    const bool bound = channel.hostBuffer != nullptr || channel.hostBuffer64 != nullptr;
    // With 100 bound frames, offset 64 and frames 64, 36 samples are read and 28 zeros follow; an
    // offset past the bound end gives 0. The 0 for an unbound channel also keeps the loop below
    // from reading a null hostBuffer.
    const int available = bound ? std::clamp(boundInputFrames - offset, 0, frames) : 0;
    if (channel.hostBuffer64 != nullptr)
      std::copy_n(channel.hostBuffer64 + offset, available, scratch);
    else
      for (int s = 0; s < available; ++s)
        scratch[s] = channel.hostBuffer[offset + s];
    std::fill(scratch + available, scratch + frames, 0.0);
  }
}

void ChannelBuffers::StoreOutputSlice(int offset, int frames) {
  for (OutputChannel& channel : outputs) {
    if (!channel.connected) continue;
    const double* scratch = channel.scratch.data();
    if (channel.hostBuffer64 != nullptr) {
      std::copy_n(scratch, frames, channel.hostBuffer64 + offset);
      continue;
    }
    if (channel.hostBuffer == nullptr) continue;
    // The offset applies to the host side only; each slice starts at scratch frame 0.
    float* host = channel.hostBuffer + offset;
    for (int s = 0; s < frames; ++s)
      host[s] = static_cast<float>(scratch[s]);
  }
}

// Writes straight to the host's buffers, so it needs no scratch and frames may exceed BlockSize().
void ChannelBuffers::SilenceHostOutputs(int frames) {
  for (OutputChannel& channel : outputs) {
    if (!channel.connected) continue;
    if (channel.hostBuffer != nullptr)
      std::fill(channel.hostBuffer, channel.hostBuffer + frames, 0.0f);
    if (channel.hostBuffer64 != nullptr)
      std::fill(channel.hostBuffer64, channel.hostBuffer64 + frames, 0.0);
  }
}

int ChannelBuffers::DelayInputs(double* const* in, double* const* delayed, int frames,
                                BypassDelayLine* delay) const {
  frames = std::min(frames, blockSize);
  if (frames <= 0) return 0;
  const int shared = std::min(InputCount(), OutputCount());
  // A line whose delay is 0 writes nothing in Process, so a caller wanting the plain copy passes
  // null instead.
  if (delay != nullptr) {
    delay->Process(in, delayed, shared, frames);
    return static_cast<int>(std::min<std::uint32_t>(
        {delay->InputCount(), delay->OutputCount(), static_cast<std::uint32_t>(shared)}));
  }
  // std::copy does not allow a destination that starts inside its source, so identical pointers
  // are skipped.
  for (int c = 0; c < shared; ++c)
    if (in[c] != delayed[c]) std::copy(in[c], in[c] + frames, delayed[c]);
  return shared;
}

void ChannelBuffers::PassThrough(int frames, BypassDelayLine* delay) {
  frames = std::min(frames, blockSize);
  if (frames <= 0) return;
  // With 2 inputs and 4 outputs, fed is 2 and outputs 2 and 3 are zeroed below.
  const int fed = DelayInputs(inputPointers.data(), outputPointers.data(), frames, delay);
  // Outputs without an input of their own would otherwise keep stale audio.
  for (int c = fed; c < OutputCount(); ++c)
    std::fill(outputPointers[static_cast<std::size_t>(c)],
              outputPointers[static_cast<std::size_t>(c)] + frames, 0.0);
}
