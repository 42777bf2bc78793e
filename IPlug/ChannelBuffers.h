#pragma once

#include <vector>

class BypassDelayLine;

// One input channel. `slot` is this channel's entry in the input pointer array and always
// points at `scratch`; `scratch` holds the block's audio when the channel is bound to a host
// buffer, zeros when it is not connected.
struct InputChannel {
  bool connected = false;
  double** slot = nullptr;
  const float* hostBuffer = nullptr;    // the host buffer bound for the current block, or null
  const double* hostBuffer64 = nullptr; // the same, when the host's block is 64-bit
  std::vector<double> scratch;          // blockSize frames
};

// One output channel; `slot` always points at `scratch`, which the processing writes and which
// is narrowed into `hostBuffer` when the channel is connected and bound.
struct OutputChannel {
  bool connected = false;
  double** slot = nullptr;
  float* hostBuffer = nullptr;    // the host buffer bound for the current block, or null
  double* hostBuffer64 = nullptr; // the same, when the host's block is 64-bit
  std::vector<double> scratch;    // blockSize frames
};

// The plug-in's channels and the buffers audio passes through: which channels the host
// connected, the host's buffers bound for the current block (float, or double for a 64-bit
// host), and the double-precision scratch (BlockSize() frames per channel) the processing reads
// and writes. Slices of a longer block are widened from and narrowed into float host buffers at
// an offset, and copied exactly from and into double ones. Sized before
// processing starts and afterwards touched only by the audio thread, allocation-free.
class ChannelBuffers {
public:
  // channelConfig: pairs "in-out" separated by spaces ("1-1 2-2"); the largest input and output
  // counts seen give the channel counts. A pair that does not parse counts as 0-0.
  explicit ChannelBuffers(const char* channelConfig);
  ChannelBuffers(const ChannelBuffers&) = delete;
  ChannelBuffers& operator=(const ChannelBuffers&) = delete;

  int InputCount() const { return static_cast<int>(inputs.size()); }
  int OutputCount() const { return static_cast<int>(outputs.size()); }
  int BlockSize() const { return blockSize; }
  // False for an index out of range.
  // [any thread]
  bool InputConnected(int index) const;
  // [any thread]
  bool OutputConnected(int index) const;

  // Sizes every channel's scratch array to `frames` zeros (negative counts as 0).
  // [setup thread]
  void SetBlockSize(int frames);

  // The per-block path: allocation-free; indexes outside the channel lists are skipped.
  //
  // Marks channels first .. first + count - 1 (dis)connected. A disconnected input reads zeros.
  // [audio thread]
  void ConnectInputs(int first, int count, bool connected);
  // [audio thread]
  void ConnectOutputs(int first, int count, bool connected);
  // Each connected channel in the range takes the next host buffer (disconnected ones take none)
  // and the first min(frames, BlockSize()) frames are widened into its scratch. A null host
  // array or entry leaves the channel without a buffer; it then reads zeros. Channels outside
  // the range keep the buffers they had; disconnecting a channel drops its buffer. Host buffers
  // are kept until the next bind.
  // [audio thread]
  void BindInputBuffers(int first, int count, const float* const* hostBuffers, int frames);
  // [audio thread]
  void BindOutputBuffers(int first, int count, float* const* hostBuffers);
  // The same for a 64-bit host: its samples are copied into and out of the scratch unchanged.
  // Binding either kind replaces the other's buffers in the range.
  // [audio thread]
  void BindInputBuffers(int first, int count, const double* const* hostBuffers, int frames);
  // [audio thread]
  void BindOutputBuffers(int first, int count, double* const* hostBuffers);
  // Widens the input frames [offset, offset + frames) of the bound host buffers into scratch
  // (frames at most BlockSize()); channels without a host buffer, and frames beyond what the
  // host bound, read zeros.
  // [audio thread]
  void LoadInputSlice(int offset, int frames);
  // Narrows the first `frames` scratch frames of every connected, bound output into its host
  // buffer at `offset`.
  // [audio thread]
  void StoreOutputSlice(int offset, int frames);
  // Fills the first `frames` frames of every connected, bound host output with zeros.
  // [audio thread]
  void SilenceHostOutputs(int frames);

  // The input and output pointer arrays handed to the processing, one scratch array each.
  double** InputPointers() { return inputPointers.data(); }
  double** OutputPointers() { return outputPointers.data(); }

  // Feeds `delay` with `inputs` and writes the delayed inputs to `delayed`, for every channel
  // below both channel counts (the inputs are copied when `delay` is null); at most BlockSize()
  // frames. Returns how many channels were written.
  // [audio thread]
  int DelayInputs(double* const* inputs, double* const* delayed, int frames,
                  BypassDelayLine* delay) const;
  // The pass-through over the scratch buffers: DelayInputs from the input to the output
  // scratch, and outputs without an input zero-filled. At most BlockSize() frames are touched.
  // [audio thread]
  void PassThrough(int frames, BypassDelayLine* delay);

private:
  std::vector<double*> inputPointers;
  std::vector<double*> outputPointers;
  std::vector<InputChannel> inputs;
  std::vector<OutputChannel> outputs;
  int blockSize = 0;
  int boundInputFrames = 0; // frames the bound host input buffers hold
};
