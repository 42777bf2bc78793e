#pragma once

#include "host/PendingFile.h"

#include <sndfile.h>
#include <string>
#include <vector>

// Audio as the host renders it: one float buffer per channel.
struct AudioData {
  int sampleRate = 0;
  std::vector<std::vector<float>> channels;
  // What the file's header announced when it was read; more than Frames() when the file was cut
  // short.
  long long announcedFrames = 0;

  long long Frames() const {
    return channels.empty() ? 0 : static_cast<long long>(channels[0].size());
  }
};

// Reading any file libsndfile knows (WAV, AIFF, FLAC, Ogg, ...) and writing 32-bit float WAV.
namespace AudioFile {

// False with a one-line reason when the file cannot be read.
bool Read(const std::string& path, AudioData& audio, std::string& error);

// A 32-bit float WAV written block by block to a hidden file beside `path` and moved over
// `path` only by Commit, so a failed write never leaves a partial file under that name. Opening
// before any audio exists tells a caller at once that the output cannot be written.
class FloatWavWriter {
public:
  explicit FloatWavWriter(const std::string& path) : path(path), pending(path) {}
  ~FloatWavWriter();
  FloatWavWriter(const FloatWavWriter&) = delete;
  FloatWavWriter& operator=(const FloatWavWriter&) = delete;

  // False with a one-line reason when the file cannot be created.
  bool Open(int sampleRate, int channels, std::string& error);
  // Appends `frames` frames from one buffer per channel; a refused write fails the Commit. The
  // frames are gathered and written in large pieces, so one-frame blocks cost no more system
  // calls than long ones.
  void Write(const float* const* buffers, long long frames);
  // Finishes the file and moves it into place; false with a one-line reason.
  bool Commit(std::string& error);

private:
  static constexpr long long kBufferFrames = 16384;
  void Flush();

  std::string path;
  PendingFile pending;
  SNDFILE* file = nullptr;
  int channels = 0;
  bool failed = false;
  std::vector<float> interleaved; // bufferedFrames frames not yet handed to libsndfile
  long long bufferedFrames = 0;
};

// The whole of `audio` through a FloatWavWriter.
bool WriteFloatWav(const std::string& path, const AudioData& audio, std::string& error);

} // namespace AudioFile
