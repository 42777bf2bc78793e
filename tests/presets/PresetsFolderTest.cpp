/*
 * Checks how the presets folder is derived from the user's documents directory. Each table row
 * builds a temporary home, optionally writes a user-dirs.dirs file into its configuration
 * directory, points HOME and XDG_CONFIG_HOME at them and then asks PresetsFolder for its paths.
 * Two separate tests cover a relative XDG_CONFIG_HOME and a HOME that is unset or empty. The
 * environment is process-wide state, so it has to be set before the calls under test.
 */
#include "presets/PresetsFolder.h"

#include "TempDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using korvel::test::ScopedEnvironment;
using korvel::test::TempDirectory;

struct FolderCase {
  const char* label;
  std::optional<std::string> userDirs; // content of user-dirs.dirs, if the file exists
  bool configHomeSet;                  // XDG_CONFIG_HOME points at <home>/cfg, else unset
  // Empty means the home folder itself, and a leading slash marks an absolute path that is not
  // below home at all.
  std::string expectedBelowHome;       // documents directory relative to the home folder
};

void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.label;
}

class PresetsFolderResolution : public testing::TestWithParam<FolderCase> {};

TEST_P(PresetsFolderResolution, FindsTheDocumentsDirectory) {
  const FolderCase& c = GetParam();
  TempDirectory home;
  const std::string homeText = home.Path().string();
  const std::string configDir = c.configHomeSet ? homeText + "/cfg" : homeText + "/.config";
  // An output stream does not create directories, so without this the file would silently not be
  // written and the row would see the fallback.
  std::filesystem::create_directories(configDir);
  if (c.userDirs) std::ofstream(configDir + "/user-dirs.dirs") << *c.userDirs;
  ScopedEnvironment homeVariable("HOME", homeText);
  ScopedEnvironment configVariable("XDG_CONFIG_HOME",
                                   c.configHomeSet ? std::optional(configDir) : std::nullopt);

  std::string documents = homeText;
  // "Papiers" is appended to the home path, while "/srv/shared docs" replaces it.
  if (c.expectedBelowHome.starts_with('/'))
    documents = c.expectedBelowHome;
  else if (!c.expectedBelowHome.empty())
    documents += "/" + c.expectedBelowHome;
  EXPECT_EQ(PresetsFolder::DocumentsDirectory(), documents);
  EXPECT_EQ(PresetsFolder::Default(), documents + "/Pellwick/Korvel/presets");
}

// Rows with a missing, commented-out, relative or unquoted entry all expect the fallback,
// Documents below home. In escaped_quote the file itself holds \"Docs\" with backslashes, which
// the reader must remove. In home_itself the slash after $HOME must not survive in the result.
INSTANTIATE_TEST_SUITE_P(
    UserDirs, PresetsFolderResolution,
    testing::Values(
        FolderCase{"no_file", std::nullopt, true, "Documents"},
        FolderCase{"home_relative",
                   "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n",
                   true, "Papiers"},
        FolderCase{"default_config_home", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", false, "Docs"},
        FolderCase{"absolute", "XDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n", true,
                   "/srv/shared docs"},
        FolderCase{"escaped_quote", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", true,
                   "My \"Docs\""},
        FolderCase{"home_itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", true, ""},
        FolderCase{"commented_out", "#XDG_DOCUMENTS_DIR=\"$HOME/Other\"\n", true, "Documents"},
        FolderCase{"relative_value_ignored", "XDG_DOCUMENTS_DIR=\"Other\"\n", true, "Documents"},
        FolderCase{"unquoted_ignored", "XDG_DOCUMENTS_DIR=$HOME/Other\n", true, "Documents"},
        FolderCase{"last_assignment_wins",
                   "XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n", true,
                   "Second"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.label); });

// The file sits in the default .config directory, so the answer Docs proves that the lookup went
// there; a lookup under relative/cfg would find nothing and give Documents.
TEST(PresetsFolder, RelativeConfigHomeIsIgnored) {
  TempDirectory home;
  std::filesystem::create_directories(home.Path() / ".config");
  std::ofstream(home.Path() / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
  ScopedEnvironment homeVariable("HOME", home.Path().string());
  ScopedEnvironment configVariable("XDG_CONFIG_HOME", "relative/cfg");
  EXPECT_EQ(PresetsFolder::DocumentsDirectory(), home.Path().string() + "/Docs");
}

// An unset HOME and an empty one must behave alike: no documents directory, and a default folder
// that is relative and one level shorter than the usual one.
TEST(PresetsFolder, WithoutHomeUsesTheRelativeFolder) {
  for (const std::optional<std::string>& home :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnvironment homeVariable("HOME", home);
    EXPECT_EQ(PresetsFolder::DocumentsDirectory(), "");
    EXPECT_EQ(PresetsFolder::Default(), "Korvel/presets");
  }
}

} // namespace
