#include "host/AudioFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sndfile.h>
#include <system_error>
#include <unistd.h>

namespace AudioFile {

bool Read(const std::string& path, AudioData& audio, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  audio.sampleRate = info.samplerate;
  audio.channels.assign(static_cast<std::size_t>(info.channels), {});
  if (info.channels <= 0 || info.channels > 64) {
    sf_close(file);
    error = "cannot read " + path + ": it has " + std::to_string(info.channels) + " channels";
    return false;
  }
  constexpr sf_count_t kChunkFrames = 4096;
  std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames * info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file, interleaved.data(), kChunkFrames);
    if (got <= 0) break;
    for (int c = 0; c < info.channels; ++c)
      for (sf_count_t f = 0; f < got; ++f)
        audio.channels[static_cast<std::size_t>(c)].push_back(
            interleaved[static_cast<std::size_t>(f * info.channels + c)]);
  }
  const int status = sf_error(file);
  sf_close(file);
  if (status != SF_ERR_NO_ERROR) {
    error = "cannot read " + path + ": " + sf_error_number(status);
    return false;
  }
  return true;
}

bool WriteFloatWav(const std::string& path, const AudioData& audio, std::string& error) {
  const int channels = static_cast<int>(audio.channels.size());
  SF_INFO info{};
  info.samplerate = audio.sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

  const std::filesystem::path target(path);
  // A hidden name beside the target, unique to this process.
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".partial-";
  hidden += std::to_string(getpid());
  const std::filesystem::path temporary = target.parent_path() / hidden;
  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const long long frames = audio.Frames();
  constexpr long long kChunkFrames = 4096;
  std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames * channels));
  bool written = true;
  for (long long start = 0; start < frames && written; start += kChunkFrames) {
    const long long count = std::min(kChunkFrames, frames - start);
    for (long long f = 0; f < count; ++f)
      for (int c = 0; c < channels; ++c)
        interleaved[static_cast<std::size_t>(f * channels + c)] =
            audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(start + f)];
    written = sf_writef_float(file, interleaved.data(), count) == count;
  }
  const int closed = sf_close(file);
  std::error_code ec;
  if (!written || closed != 0) {
    error = "cannot write " + path + ": the disk refused the audio";
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    error = "cannot write " + path + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

} // namespace AudioFile
