/*
 * Checks the helpers of the window layer: UTF-8 conversion, the standard folders and opening an
 * address on the desktop. The folder tests work in a temporary home and change its settings step
 * by step, and the opener test runs a small shell script that writes down the arguments it was
 * given.
 */
#include "TempDirectory.h"
#include "TemporaryHome.h"
#include "platform/window/DesktopOpener.h"
#include "platform/window/StandardFolders.h"
#include "platform/window/Utf8.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace korvel::window {
namespace {

namespace fs = std::filesystem;

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string bad = "\xEF\xBF\xBD";
  // Each byte that fits no valid sequence gives a replacement character of its own: the cut-short
  // "\xE2\x82" must become two, not one for the whole fragment.
  for (const Case& c : {Case{"Warm Mix", "Warm Mix"}, Case{"Gr\xC3\xBCn", "Gr\xC3\xBCn"},
                        Case{"A\xFF"
                             "B",
                             "A" + bad + "B"},
                        Case{"\xC0\xAF", bad + bad},                     // overlong slash
                        Case{"\xED\xA0\x80", bad + bad + bad},           // a surrogate
                        Case{"\xF4\x90\x80\x80", bad + bad + bad + bad}, // above U+10FFFF
                        Case{"end\xE2\x82", "end" + bad + bad},          // cut short
                        Case{"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"}}) {
    EXPECT_EQ(MakeValidUtf8(c.input), c.expected);
  }
  EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), std::u32string(U"\u20AC"));
  EXPECT_EQ(EncodeUtf8(U"\u20AC\U0001F3B5"), "\xE2\x82\xAC\xF0\x9F\x8E\xB5");
}

TEST(StandardFolders, DocumentsFollowTheUserDirectoriesFile) {
  test::TemporaryHome home;
  // No user-dirs.dirs exists yet, so the usual names under the home folder are expected.
  EXPECT_EQ(DocumentsFolder(), home.Path() / "Documents");
  EXPECT_EQ(DesktopFolder(), home.Path() / "Desktop");

  fs::create_directories(home.Path() / ".config");
  std::ofstream(home.Path() / ".config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\n"
      << "XDG_DESKTOP_DIR=\"/srv/desk\"\n"
      << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  // The same calls must now see the new file, so an answer kept from the first calls would fail
  // here.
  EXPECT_EQ(DocumentsFolder(), home.Path() / "Papers");
  EXPECT_EQ(DesktopFolder(), fs::path("/srv/desk"));

  test::ScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(ApplicationDataFolder(false), home.Path() / ".local" / "share");
  test::ScopedEnvironment dirs("XDG_DATA_DIRS", "/opt/data:/usr/share");
  // The first entry of the colon-separated list wins.
  EXPECT_EQ(ApplicationDataFolder(true), fs::path("/opt/data"));
}

TEST(StandardFolders, ProgramAndModuleFilesAreFound) {
  const fs::path program = HostProgramFile();
  EXPECT_TRUE(fs::is_regular_file(program));
  // The function is linked into the test program, so the module holding its address is the program
  // itself.
  EXPECT_EQ(ModuleFileContaining(reinterpret_cast<const void*>(&HostProgramFile)), program);
  EXPECT_TRUE(ModuleFileContaining(nullptr).empty());
}

TEST(DesktopOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
  test::TempDirectory folder;
  const fs::path record = folder.Path() / "args";
  const fs::path opener = folder.Path() / "opener";
  // The script records the argument count and the first argument, one per line.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string()
                        << "'\n";
  fs::permissions(opener, fs::perms::owner_all);

  const std::string url = "https://example.org/?a=1&b=$(touch x);rm -rf y `z`";
  ASSERT_TRUE(RunDesktopOpener(url, opener.string()));
  // Read straight after the call, so the opener must have finished when RunDesktopOpener returns.
  std::ifstream in(record);
  std::stringstream contents;
  contents << in.rdbuf();
  EXPECT_EQ(contents.str(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(folder.Path() / "x"));

  // A leading dash would reach the opener as an option, not an address.
  EXPECT_FALSE(RunDesktopOpener("--help", opener.string()));
  EXPECT_FALSE(RunDesktopOpener("", opener.string()));
  EXPECT_FALSE(RunDesktopOpener(url, (folder.Path() / "missing").string()));
}

} // namespace
} // namespace korvel::window
