#include "host/AudioFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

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

std::uint32_t LittleEndian32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The frames a WAV file's header announces: the data chunk's stated size over the frame size of
// its format chunk. libsndfile trims a stated size that runs past the end of the file to what is
// there, so the header is read here. 0 when the header does not say (no data chunk before the
// end, or the 0 and 0xFFFFFFFF of a file written as a stream).
long long AnnouncedWavFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return 0;
  std::uint32_t frameBytes = 0;
  unsigned char header[8];
  // A bounded walk: a damaged file cannot keep the loop going for long.
  for (int chunk = 0; chunk < 64 && in.read(reinterpret_cast<char*>(header), sizeof header);
       ++chunk) {
    const std::uint32_t size = LittleEndian32(header + 4);
    if (std::memcmp(header, "data", 4) == 0) {
      if (frameBytes == 0 || size == 0 || size == 0xFFFFFFFFu) return 0;
      return size / frameBytes;
    }
    if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
      unsigned char format[16];
      if (!in.read(reinterpret_cast<char*>(format), sizeof format)) return 0;
      frameBytes = static_cast<std::uint32_t>(format[12] | (format[13] << 8)); // block align
      in.seekg(static_cast<std::streamoff>(size) - 16 + (size & 1), std::ios::cur);
    } else {
      in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
  }
  return 0;
}

} // namespace

bool Read(const std::string& path, AudioData& audio, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read " + path + ": it is a folder";
    return false;
  }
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
  audio.announcedFrames = info.frames;
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
    audio.announcedFrames = std::max<long long>(audio.announcedFrames, AnnouncedWavFrames(path));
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
  interleaved.reserve(static_cast<std::size_t>(kBufferFrames * channels));
  for (long long start = 0; start < frames && !failed;) {
    const long long room = kBufferFrames - bufferedFrames;
    const long long count = std::min(room, frames - start);
    interleaved.resize(static_cast<std::size_t>((bufferedFrames + count) * channels));
    float* to = interleaved.data() + bufferedFrames * channels;
    for (long long f = 0; f < count; ++f)
      for (int c = 0; c < channels; ++c)
        *to++ = buffers[c][start + f];
    bufferedFrames += count;
    start += count;
    if (bufferedFrames == kBufferFrames) Flush();
  }
}

void FloatWavWriter::Flush() {
  if (bufferedFrames > 0 && !failed)
    failed = sf_writef_float(file, interleaved.data(), bufferedFrames) != bufferedFrames;
  bufferedFrames = 0;
  interleaved.clear();
}

bool FloatWavWriter::Commit(std::string& error) {
  if (!file) {
    error = "cannot write " + path + ": it was never opened";
    return false;
  }
  Flush();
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
