// How korvel-host puts its outputs in place: hidden names, links, devices, FIFOs, permissions,
// and how few writes a long render costs.

#include "DeviceNode.h"
#include "TempDirectory.h"
#include "host/AudioFile.h"
#include "host/Commands.h"
#include "host/PendingFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using korvel::test::MemoryDevice;
using korvel::test::TempDirectory;
namespace fs = std::filesystem;

// The stream buffer is copied byte for byte, so no whitespace is skipped and NULs survive. A file
// that cannot be opened gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

mode_t Mode(const fs::path& path) {
  // The zeroed struct makes a failed stat give mode 0, which passes neither S_ISFIFO nor S_ISCHR.
  // stat follows links, so a link shows its target's mode.
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode;
}

// What `write` puts into the FIFO, read on another thread while it writes.
template <typename Write>
std::string ReadFifoWhile(const fs::path& fifo, Write write) {
  // The read end opens before any writer exists. A blocking open would wait here for a writer,
  // which comes only with `write()` below.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  std::atomic<bool> written{false};
  std::string got;
  std::thread reader([&] {
    char buffer[1 << 16];
    for (;;) {
      pollfd wait{fd, POLLIN, 0};
      poll(&wait, 1, 20);
      // A read of 0 bytes means no writer holds the FIFO open: it has either not come yet or has
      // finished, and `written` tells the two apart. EAGAIN means a writer is there but the FIFO
      // is empty for now, so the loop goes on.
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0)
        got.append(buffer, static_cast<std::size_t>(n));
      else if ((n == 0 && written) || (n < 0 && errno != EAGAIN))
        break; // the writer has finished and closed its end
    }
  });
  write();
  written = true;
  // The reader uses `fd` and `got` by reference, so it must end before the one is closed and the
  // other returned.
  reader.join();
  close(fd);
  return got;
}

TEST(PendingFile, EachOutputHasItsOwnHiddenNameThatFitsWhereTheTargetFits) {
  TempDirectory work;
  const std::string target = (work.Path() / "out.wav").string();
  PendingFile first(target);
  PendingFile second(target);
  EXPECT_NE(first.Path(), second.Path());
  EXPECT_EQ(first.Path().parent_path(), work.Path());

  // The longest names a folder takes, and names just short of them.
  for (const std::size_t length : {5u, 237u, 243u, 250u, 255u}) {
    const std::string name(length, 'n');
    PendingFile pending((work.Path() / name).string());
    // The hidden name may outgrow a short target's name, up to 40 bytes, but not a long one's: the
    // limit is 40 for length 5 and 255 for length 255.
    const std::size_t hidden = pending.Path().filename().string().size();
    EXPECT_LE(hidden, std::max<std::size_t>(length, 40)) << length;
    std::string error;
    ASSERT_TRUE(pending.Create(error)) << length << ": " << error;
    ASSERT_TRUE(HostCommands::WriteBytes(pending, Bytes("done"), error)) << length << ": " << error;
    EXPECT_EQ(Slurp(work.Path() / name), "done") << length;
  }
  // A name cut to fit is cut at a character's start, not inside a UTF-8 sequence.
  std::string accented;
  while (accented.size() < 250)
    accented += "\xC3\xA9"; // é
  PendingFile pending((work.Path() / accented).string());
  const std::string hidden = pending.Path().filename().string();
  // The target's name is 125 characters of two bytes. One leading character precedes the part
  // copied from it, so `cut - 1` is the number of bytes kept, and an odd number would mean half a
  // character.
  const std::size_t cut = hidden.find(".partial-");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ((cut - 1) % 2, 0u) << "whole characters before the suffix";
}

TEST(PendingFile, LinksAreFollowedAndRegularFilesKeepTheirPermissions) {
  TempDirectory work;
  const fs::path real = work.Path() / "real";
  fs::create_directory(real);
  std::ofstream(real / "target.wav") << "old";
  // Set by chmod, so that the umask has no say in the modes compared below.
  chmod((real / "target.wav").c_str(), 0640);
  fs::create_symlink("real/target.wav", work.Path() / "link.wav");
  fs::create_symlink("real/fresh.wav", work.Path() / "dangling.wav");
  std::ofstream(work.Path() / "private.wav") << "old";
  chmod((work.Path() / "private.wav").c_str(), 0600);

  std::string error;
  for (const char* name : {"link.wav", "dangling.wav", "private.wav"})
    ASSERT_TRUE(HostCommands::WriteBytes((work.Path() / name).string(), Bytes("new"), error))
        << name << ": " << error;
  EXPECT_TRUE(fs::is_symlink(work.Path() / "link.wav"));
  EXPECT_EQ(Slurp(real / "target.wav"), "new");
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(Mode(real / "target.wav") & 07777, 0640u);
  EXPECT_TRUE(fs::is_symlink(work.Path() / "dangling.wav"));
  EXPECT_EQ(Slurp(real / "fresh.wav"), "new");
  EXPECT_EQ(Slurp(work.Path() / "private.wav"), "new");
  EXPECT_EQ(Mode(work.Path() / "private.wav") & 07777, 0600u);

  EXPECT_FALSE(HostCommands::WriteBytes(real.string(), Bytes("new"), error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(real));
}

TEST(PendingFile, DevicesAndFifosAreWrittenIntoNotReplaced) {
  TempDirectory work;
  const fs::path fifo = work.Path() / "fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string content(200000, 'k'); // more than a pipe holds at once
  std::string error;
  bool written = false;
  // The write blocks whenever the pipe is full, so the reader has to drain it at the same time;
  // reading only afterwards would hang.
  const std::string got = ReadFifoWhile(
      fifo, [&] { written = HostCommands::WriteBytes(fifo.string(), Bytes(content), error); });
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(got, content);
  EXPECT_TRUE(S_ISFIFO(Mode(fifo)));

  const fs::path null = MemoryDevice(work.Path(), "null", 3);
  EXPECT_TRUE(HostCommands::WriteBytes(null.string(), Bytes(content), error)) << error;
  // Still a character device: a finished file renamed over the path would have made it a regular
  // one.
  EXPECT_TRUE(S_ISCHR(Mode(null)));

  const fs::path full = MemoryDevice(work.Path(), "full", 7);
  EXPECT_FALSE(HostCommands::WriteBytes(full.string(), Bytes(content), error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_TRUE(S_ISCHR(Mode(full)));

  // Nothing is left behind in the temporary folder or beside the targets.
  for (const auto& entry : fs::directory_iterator(work.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
}

// The write system calls this process has made so far (Linux's I/O accounting).
long long WriteCalls() {
  // Each line holds a key and a number, read in pairs until the wanted key turns up. -1 stands for
  // a missing file or key and lets the caller skip its test.
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

TEST(FloatWavWriter, OneFrameBlocksAreWrittenInLargePieces) {
  if (WriteCalls() < 0) GTEST_SKIP() << "no /proc/self/io on this system";
  TempDirectory work;
  const std::string path = (work.Path() / "out.wav").string();
  constexpr int kFrames = 50000;
  std::vector<float> left(kFrames), right(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // A rising ramp and its negative, so a lost, repeated or swapped sample shows in the
    // comparison at the end.
    left[static_cast<std::size_t>(i)] = static_cast<float>(i) / kFrames;
    right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
  }
  std::string error;
  AudioFile::FloatWavWriter writer(path);
  ASSERT_TRUE(writer.Open(44100, 2, error)) << error;
  // Taken after Open, so only Write and Commit are counted. 50000 frames of two 4-byte samples are
  // 400000 bytes; fewer than 40 calls means over 10000 bytes a call on average.
  const long long before = WriteCalls();
  for (int i = 0; i < kFrames; ++i) {
    const float* frame[] = {&left[static_cast<std::size_t>(i)],
                            &right[static_cast<std::size_t>(i)]};
    writer.Write(frame, 1);
  }
  ASSERT_TRUE(writer.Commit(error)) << error;
  // 400 kB of audio: a handful of large writes and the header, not one write per frame.
  EXPECT_LT(WriteCalls() - before, 40);

  AudioData audio;
  ASSERT_TRUE(AudioFile::Read(path, audio, error)) << error;
  ASSERT_EQ(audio.Frames(), kFrames);
  EXPECT_EQ(audio.channels[0], left);
  EXPECT_EQ(audio.channels[1], right);
}

} // namespace
