#pragma once

#include <string>
#include <vector>

// Audio as the host renders it: one float buffer per channel.
struct AudioData {
  int sampleRate = 0;
  std::vector<std::vector<float>> channels;

  long long Frames() const {
    return channels.empty() ? 0 : static_cast<long long>(channels[0].size());
  }
};

// Reading any file libsndfile knows (WAV, AIFF, FLAC, Ogg, ...) and writing 32-bit float WAV.
namespace AudioFile {

// False with a one-line reason when the file cannot be read.
bool Read(const std::string& path, AudioData& audio, std::string& error);

// Writes a 32-bit float WAV to a temporary file beside `path` and renames it over `path` only
// when everything was written, so a failed write never leaves a partial file under that name.
bool WriteFloatWav(const std::string& path, const AudioData& audio, std::string& error);

} // namespace AudioFile
