#include "host/AudioFile.h"

#include <algorithm>

namespace AudioFile {
namespace {

// libsndfile's text for the last failure, without its "System error : " prefix and final stop:
// "No such file or directory" rather than "System error : No such file or directory.".
std::string Reason(SNDFILE* file) {
  std::string text = sf_strerror(file);
  const std::string prefix = "System error : ";
  if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

} // namespace

bool Read(const std::string& path, AudioData& audio, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = "cannot read " + path + ": " + Reason(nullptr);
    return false;
  }
  // libsndfile itself refuses more than its own channel limit; any count it opens is read, so
  // the caller can say what it makes of the count.
  if (info.channels <= 0) {
    sf_close(file);
    error = "cannot read " + path + ": it has " + std::to_string(info.channels) + " channels";
    return false;
  }
  audio.sampleRate = info.samplerate;
  audio.channels.assign(static_cast<std::size_t>(info.channels), {});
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

FloatWavWriter::~FloatWavWriter() {
  if (file) sf_close(file);
}

bool FloatWavWriter::Open(int sampleRate, int channelCount, std::string& error) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channelCount;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  file = sf_open(pending.Path().c_str(), SFM_WRITE, &info);
  if (!file) {
    error = "cannot write " + path + ": " + Reason(nullptr);
    return false;
  }
  channels = channelCount;
  return true;
}

void FloatWavWriter::Write(const float* const* buffers, long long frames) {
  if (!file || failed) return;
  constexpr long long kChunkFrames = 4096;
  interleaved.resize(static_cast<std::size_t>(kChunkFrames * channels));
  for (long long start = 0; start < frames && !failed; start += kChunkFrames) {
    const long long count = std::min(kChunkFrames, frames - start);
    for (long long f = 0; f < count; ++f)
      for (int c = 0; c < channels; ++c)
        interleaved[static_cast<std::size_t>(f * channels + c)] = buffers[c][start + f];
    failed = sf_writef_float(file, interleaved.data(), count) != count;
  }
}

bool FloatWavWriter::Commit(std::string& error) {
  if (!file) {
    error = "cannot write " + path + ": it was never opened";
    return false;
  }
  const int closed = sf_close(file);
  file = nullptr;
  if (failed || closed != 0) {
    error = "cannot write " + path + ": the disk refused the audio";
    return false;
  }
  return pending.Commit(error);
}

bool WriteFloatWav(const std::string& path, const AudioData& audio, std::string& error) {
  FloatWavWriter writer(path);
  if (!writer.Open(audio.sampleRate, static_cast<int>(audio.channels.size()), error)) return false;
  std::vector<const float*> buffers;
  for (const std::vector<float>& channel : audio.channels)
    buffers.push_back(channel.data());
  writer.Write(buffers.data(), audio.Frames());
  return writer.Commit(error);
}

} // namespace AudioFile
